// The renderer against the original RIPscrip 1.54 terminal: each conformance run's RIP bulletin
// drawn and compared pixel by pixel with that terminal's screenshot of it. Set
// NUVIK_RIP_PICTURE_DIR to a folder to get each render and a difference picture written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "preview/conformance_files.h"
#include "preview/png_file.h"
#include "preview/preview_pictures.h"
#include "preview/rip_render.h"

namespace {

using nuvik::preview::kRipHeight;
using nuvik::preview::kRipWidth;
using nuvik::preview::RgbPicture;
using nuvik::preview::RipScreen;

// The screenshots' last 14 rows are the terminal's own status bar, not the RIP screen.
constexpr int kComparedRows = 336;
constexpr double kRequiredShare = 0.97;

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
  const std::vector<preview_test::RunFiles> runs = preview_test::runs_with_pictures();
  ASSERT_EQ(runs.size(), preview_test::kRunsWithPictures);
  double worst = 1.0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const preview_test::RunFiles& run = runs[i];
    SCOPED_TRACE(run.name);
    ASSERT_FALSE(run.rip.empty()) << "no RIP file under expected/";
    const std::string rip = e2e::read_file(run.rip);
    ASSERT_FALSE(rip.empty());
    RgbPicture shot;
    std::string error;
    ASSERT_TRUE(nuvik::preview::read_png(run.rip_picture.string(), shot, error)) << error;
    ASSERT_EQ(shot.width, kRipWidth);
    ASSERT_EQ(shot.height, kRipHeight);

    RipScreen screen;
    nuvik::preview::render_rip(rip, screen, nullptr);
    const RgbPicture render = nuvik::preview::rip_screen_picture(screen);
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
    const preview_test::RunFiles& next = runs[(i + 1) % runs.size()];
    RgbPicture other;
    ASSERT_TRUE(nuvik::preview::read_png(next.rip_picture.string(), other, error)) << error;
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
