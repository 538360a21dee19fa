// The renderer against the original RIPscrip 1.54 terminal: each conformance run's RIP bulletin
// drawn and compared pixel by pixel with that terminal's screenshot of it. Set
// NUVIK_RIP_PICTURE_DIR to a folder to get each render and a difference picture written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "preview/png_file.h"
#include "preview/rip_render.h"

namespace {

using nuvik::preview::kRipHeight;
using nuvik::preview::kRipWidth;
using nuvik::preview::RgbPicture;
using nuvik::preview::RipScreen;

// The screenshots' last 14 rows are the terminal's own status bar, not the RIP screen.
constexpr int kComparedRows = 336;
constexpr double kRequiredShare = 0.97;

struct ConformanceRun {
  const char* name;
  const char* rip_file;  // under expected/
};

constexpr ConformanceRun kRuns[] = {
    {"case0000", "bull/dow.rip"},      {"case0003", "bull/dow.rip"},
    {"case0005", "DOW.RIP"},           {"case0018", "DOW.RIP"},
    {"case0037", "bull/dow.rip"},      {"case0042", "bull/dow.rip"},
    {"case0056", "bull/dow.rip"},      {"case0080", "DOWUSE.RIP"},
    {"case0088", "bull/dow.rip"},      {"case0124", "bull/dow.rip"},
    {"case0152", "DOWUSE.RIP"},        {"case0156", "DOWUSE.RIP"},
    {"hand-distinct", "bull/dow.rip"}, {"hand-top57", "bull/dow.rip"},
    {"hand-zero", "bull/dow.rip"},     {"y2k-week", "bull/dow.rip"},
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RgbPicture picture_of(const RipScreen& screen) {
  RgbPicture picture;
  picture.width = kRipWidth;
  picture.height = kRipHeight;
  picture.rgb.resize(static_cast<std::size_t>(kRipWidth) * kRipHeight * 3);
  for (int y = 0; y < kRipHeight; ++y) {
    for (int x = 0; x < kRipWidth; ++x) {
      const auto color = screen.color_at(x, y);
      const std::size_t at = picture.offset(x, y);
      picture.rgb[at] = color.r;
      picture.rgb[at + 1] = color.g;
      picture.rgb[at + 2] = color.b;
    }
  }
  return picture;
}

bool is_black(const RgbPicture& p, std::size_t at) {
  return p.rgb[at] == 0 && p.rgb[at + 1] == 0 && p.rgb[at + 2] == 0;
}

struct Comparison {
  long painted = 0;  // pixels that either picture paints (not black)
  long equal = 0;    // of those, the ones both pictures give the same color
  RgbPicture difference;
  [[nodiscard]] double share() const {
    return painted == 0 ? 1.0 : static_cast<double>(equal) / static_cast<double>(painted);
  }
};

// Compares the RIP screen rows of two pictures; the difference picture shows pixels only the
// render paints in green, only the screenshot paints in red, and other mismatches in yellow.
Comparison compare(const RgbPicture& render, const RgbPicture& shot) {
  Comparison c;
  c.difference.width = kRipWidth;
  c.difference.height = kComparedRows;
  c.difference.rgb.assign(static_cast<std::size_t>(kRipWidth) * kComparedRows * 3, 0);
  for (int y = 0; y < kComparedRows; ++y) {
    for (int x = 0; x < kRipWidth; ++x) {
      const std::size_t at = render.offset(x, y);
      const bool mine = !is_black(render, at), theirs = !is_black(shot, at);
      if (!mine && !theirs) continue;
      ++c.painted;
      const bool same = render.rgb[at] == shot.rgb[at] && render.rgb[at + 1] == shot.rgb[at + 1] &&
                        render.rgb[at + 2] == shot.rgb[at + 2];
      const std::size_t d = c.difference.offset(x, y);
      if (same) {
        ++c.equal;
        c.difference.rgb[d] = c.difference.rgb[d + 1] = c.difference.rgb[d + 2] = 60;
      } else {
        c.difference.rgb[d] = theirs ? 255 : 0;
        c.difference.rgb[d + 1] = mine ? 255 : 0;
      }
    }
  }
  return c;
}

TEST(RipPictures, EachRunLooksAsInTheOriginalTerminal) {
  const char* dump = std::getenv("NUVIK_RIP_PICTURE_DIR");
  double worst = 1.0;
  for (const ConformanceRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    const std::string folder = std::string(NUVIK_SOURCE_DIR) + "/tests/conformance/" + run.name;
    const std::string rip = read_file(folder + "/expected/" + run.rip_file);
    ASSERT_FALSE(rip.empty());
    RgbPicture shot;
    std::string error;
    ASSERT_TRUE(nuvik::preview::read_png(folder + "/pictures/rip-ripterm.png", shot, error))
        << error;
    ASSERT_EQ(shot.width, kRipWidth);
    ASSERT_EQ(shot.height, kRipHeight);

    RipScreen screen;
    nuvik::preview::render_rip(rip, screen, nullptr);
    const RgbPicture render = picture_of(screen);
    const Comparison c = compare(render, shot);
    std::ostringstream figure;
    figure.precision(2);
    figure << std::fixed << 100.0 * c.share();
    std::cout << "[ picture  ] " << run.name << ": " << figure.str() << " % of " << c.painted
              << " painted pixels equal\n";
    RecordProperty(run.name, figure.str());
    worst = std::min(worst, c.share());
    EXPECT_GE(c.share(), kRequiredShare);
    // The measure tells charts apart: the next run's screenshot (other dates, other bars) is
    // far from this render.
    const ConformanceRun& next = kRuns[(&run - kRuns + 1) % std::size(kRuns)];
    RgbPicture other;
    ASSERT_TRUE(nuvik::preview::read_png(std::string(NUVIK_SOURCE_DIR) + "/tests/conformance/" +
                                             next.name + "/pictures/rip-ripterm.png",
                                         other, error))
        << error;
    EXPECT_LT(compare(render, other).share(), kRequiredShare) << "against " << next.name;
    if (dump != nullptr) {
      const std::string base = std::string(dump) + "/" + run.name;
      EXPECT_TRUE(nuvik::preview::write_png(base + "-render.png", render, error)) << error;
      EXPECT_TRUE(nuvik::preview::write_png(base + "-diff.png", c.difference, error)) << error;
    }
  }
  std::cout << "[ picture  ] worst: " << 100.0 * worst << " %\n";
}

}  // namespace
