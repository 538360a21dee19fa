// The renderer against the original RIPscrip 1.54 terminal: each conformance run's RIP bulletin,
// and each probe of the reference (small files that each show one of the terminal's rules),
// drawn and compared pixel by pixel with that terminal's screenshot of it. Set
// NUVIK_RIP_PICTURE_DIR to a folder to get each render and a difference picture written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "preview/conformance_files.h"
#include "preview/png_file.h"
#include "preview/preview_pictures.h"
#include "preview/preview_rip_files.h"
#include "preview/rip_render.h"

namespace {

using nuvik::preview::kRipHeight;
using nuvik::preview::kRipWidth;
using nuvik::preview::RgbPicture;
using nuvik::preview::RipScreen;

namespace fs = std::filesystem;

// The reference beside the source tree: the terminal's fonts, and the probes with its pictures.
const fs::path kReference = NUVIK_REFERENCE_DIR;
const fs::path kFonts = kReference / "fonts";
const fs::path kProbes = kReference / "probes";
// Every probe must come this close to the terminal's picture.
constexpr double kProbeShare = 0.99;
constexpr std::size_t kProbeCount = 40;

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

std::string percent(double share) {
  std::ostringstream figure;
  figure.precision(2);
  figure << std::fixed << 100.0 * share;
  return figure.str();
}

RgbPicture render(const std::string& rip, nuvik::preview::RipFiles* files) {
  auto screen = std::make_unique<RipScreen>();
  nuvik::preview::render_rip(rip, *screen, nullptr, nuvik::preview::kRipMaxWork, files);
  return nuvik::preview::rip_screen_picture(*screen);
}

RgbPicture screenshot(const fs::path& path) {
  RgbPicture shot;
  std::string error;
  EXPECT_TRUE(nuvik::preview::read_png(path.string(), shot, error)) << path << ": " << error;
  EXPECT_EQ(shot.width, kRipWidth);
  EXPECT_EQ(shot.height, kRipHeight);
  return shot;
}

void dump(const std::string& name, const RgbPicture& render, const Comparison& c) {
  const char* folder = std::getenv("NUVIK_RIP_PICTURE_DIR");
  if (folder == nullptr) return;
  const std::string base = std::string(folder) + "/" + name;
  std::string error;
  EXPECT_TRUE(nuvik::preview::write_png(base + "-render.png", render, error)) << error;
  EXPECT_TRUE(nuvik::preview::write_png(base + "-diff.png", c.difference, error)) << error;
}

// Each run's RIP bulletin as the terminal shows it; with the terminal's fonts at hand the same,
// since our bulletins use the 8x8 font only.
void compare_runs(nuvik::preview::RipFiles* files, std::string_view label) {
  const std::vector<preview_test::RunFiles> runs = preview_test::runs_with_pictures();
  ASSERT_EQ(runs.size(), preview_test::kRunsWithPictures);
  double worst = 1.0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const preview_test::RunFiles& run = runs[i];
    SCOPED_TRACE(run.name);
    ASSERT_FALSE(run.rip.empty()) << "no RIP file under expected/";
    const std::string rip = e2e::read_file(run.rip);
    ASSERT_FALSE(rip.empty());
    const RgbPicture shot = screenshot(run.rip_picture);
    const RgbPicture drawn = render(rip, files);
    const Comparison c = compare(drawn, shot);
    std::cout << "[ picture  ] " << run.name << label << ": " << percent(c.share()) << " % of "
              << c.painted << " painted pixels equal\n";
    testing::Test::RecordProperty(run.name + std::string(label), percent(c.share()));
    worst = std::min(worst, c.share());
    EXPECT_GE(c.share(), kRequiredShare);
    // The measure tells charts apart: the next run's screenshot (other dates, other bars) is
    // far from this render.
    const preview_test::RunFiles& next = runs[(i + 1) % runs.size()];
    EXPECT_LT(compare(drawn, screenshot(next.rip_picture)).share(), kRequiredShare)
        << "against " << next.name;
    dump(run.name, drawn, c);
  }
  std::cout << "[ picture  ] worst" << label << ": " << percent(worst) << " %\n";
}

TEST(RipPictures, EachRunLooksAsInTheOriginalTerminal) { compare_runs(nullptr, ""); }

TEST(RipPictures, EachRunLooksTheSameWithTheTerminalsFonts) {
  if (!fs::is_directory(kFonts)) GTEST_SKIP() << "no reference fonts at " << kFonts;
  nuvik::preview::FolderRipFiles files(kFonts.string(), {});
  compare_runs(&files, " (fonts)");
}

// Each probe drawn with the terminal's fonts and with the icon the icon probe names (beside the
// probes), as the terminal drew it.
TEST(RipPictures, EachProbeLooksAsInTheOriginalTerminal) {
  if (!fs::is_directory(kProbes)) GTEST_SKIP() << "no reference probes at " << kProbes;
  std::vector<fs::path> probes;
  for (const auto& entry : fs::directory_iterator(kProbes)) {
    if (entry.path().extension() == ".RIP") probes.push_back(entry.path());
  }
  std::sort(probes.begin(), probes.end());
  EXPECT_EQ(probes.size(), kProbeCount);
  double worst = 1.0;
  for (const fs::path& probe : probes) {
    const std::string name = probe.stem().string();
    SCOPED_TRACE(name);
    nuvik::preview::FolderRipFiles files(kFonts.string(), kProbes.string());
    const RgbPicture drawn = render(e2e::read_file(probe), &files);
    const RgbPicture shot = screenshot(kProbes / (name + "-ripterm.png"));
    const Comparison c = compare(drawn, shot);
    std::cout << "[ probe    ] " << name << ": " << percent(c.share()) << " % of " << c.painted
              << " painted pixels equal\n";
    testing::Test::RecordProperty(name, percent(c.share()));
    worst = std::min(worst, c.share());
    EXPECT_GE(c.share(), kProbeShare);
    dump(name, drawn, c);
  }
  std::cout << "[ probe    ] worst: " << percent(worst) << " %\n";
}

}  // namespace
