// The .ICN reader: four bit planes a row, the first plane the color's highest bit; the icon of
// the reference's icon probe; and files that are no icon.
#include "preview/rip_icon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "preview/rip_files_support.h"
#include "preview/rip_render.h"
#include "preview/rip_screen_support.h"

namespace {

namespace fs = std::filesystem;
using nuvik::preview::RipImage;

using preview_test::icn_file;

TEST(RipIcon, ReadsThePlanesHighBitFirst) {
  const std::vector<std::vector<int>> rows = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                                              {10, 11, 12, 13, 14, 15, 0, 8, 1, 9}};
  RipImage icon;
  ASSERT_TRUE(nuvik::preview::read_icn(icn_file(10, rows), icon));
  EXPECT_EQ(icon.width, 10);
  EXPECT_EQ(icon.height, 2);
  std::vector<std::uint8_t> expected;
  for (const auto& row : rows) expected.insert(expected.end(), row.begin(), row.end());
  EXPECT_EQ(icon.pixels, expected);
  // The padding at the end may be missing.
  const std::string file = icn_file(10, rows);
  EXPECT_TRUE(nuvik::preview::read_icn(file.substr(0, file.size() - 2), icon));
}

TEST(RipIcon, RefusesWhatIsNoIcon) {
  const std::string good = icn_file(10, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
  std::string too_wide = good;
  too_wide[0] = static_cast<char>(0x80);  // 641 wide
  too_wide[1] = 0x02;
  const std::pair<const char*, std::string> rows[] = {
      {"empty", ""},
      {"no height", good.substr(0, 3)},
      {"rows cut short", good.substr(0, good.size() - 3)},
      {"wider than the screen", too_wide},
      {"larger than a screen's icon", std::string(nuvik::preview::kRipMaxIcnBytes + 1, '\0')},
  };
  for (const auto& [what, bytes] : rows) {
    SCOPED_TRACE(what);
    RipImage kept;
    EXPECT_FALSE(nuvik::preview::read_icn(bytes, kept));
    EXPECT_EQ(kept.width, 0);
  }
}

// The icon the reference's icon probe names: 64x44, all sixteen colors.
TEST(RipIcon, ReadsTheProbesIcon) {
  const fs::path file = fs::path(NUVIK_REFERENCE_DIR) / "probes" / "ALCHEMY.ICN";
  if (!fs::exists(file)) GTEST_SKIP() << "no reference icon at " << file;
  RipImage icon;
  const std::string bytes = e2e::read_file(file);
  EXPECT_EQ(bytes.size(), 1414u);
  ASSERT_TRUE(nuvik::preview::read_icn(bytes, icon));
  EXPECT_EQ(icon.width, 64);
  EXPECT_EQ(icon.height, 44);
  EXPECT_EQ(std::set<std::uint8_t>(icon.pixels.begin(), icon.pixels.end()).size(), 16u);
}

// The files a test screen names: one icon, ICON.ICN, and no fonts; the names asked for.
class OneIcon final : public nuvik::preview::RipFiles {
 public:
  explicit OneIcon(RipImage image) : image_(std::move(image)) {}
  const nuvik::preview::RipStrokeFont* stroke_font(int) override { return nullptr; }
  const RipImage* icon(std::string_view name) override {
    asked.emplace_back(name);
    return name == "ICON.ICN" ? &image_ : nullptr;
  }
  std::vector<std::string> asked;

 private:
  RipImage image_;
};

using preview_test::Painted;
using preview_test::painted_box;

// A 4 x 2 icon of color 9 with one pixel of 6, shown by the icon command (the name with or
// without its extension) and as an icon button; a missing one gives the terminal's note.
TEST(RipIcon, ShownByTheIconCommandAndIconButtons) {
  RipImage image;
  image.width = 4;
  image.height = 2;
  image.pixels = {9, 9, 9, 9, 9, 9, 9, 6};
  OneIcon files(image);
  auto screen = std::make_unique<nuvik::preview::RipScreen>();
  const auto draw = [&](std::string_view rip) {
    nuvik::preview::render_rip("!|w0000000000|" + std::string(rip), *screen, nullptr,
                               nuvik::preview::kRipMaxWork, &files);
    return screen.get();
  };
  EXPECT_EQ(painted_box(*draw("1I0A0A00000ICON"), 9), (Painted{10, 10, 13, 11, 7}));
  EXPECT_EQ(files.asked, std::vector<std::string>{"ICON.ICN"});
  // XOR over what is there: 9 ^ 9 is 0, 6 ^ 9 is 15.
  const auto* xored = draw("B0A0A0D0B|S0109|B0A0A0D0B|1I0A0A01000icon.icn|1I0A0A01000ICON.ICN");
  EXPECT_EQ(xored->at(13, 11), 6 ^ 9 ^ 9 ^ 9);
  EXPECT_EQ(painted_box(*draw("1I0A0A00000NONE"), 12).left, 10);  // the note's frame
  // An icon button is the icon at its first corner, effects round it; one whose icon is missing
  // is the note alone, without label or effects.
  const std::string style = "1B00000200400001000F080700000E0C000000|";  // icon, recessed
  const auto* button = draw(style + "1U0A0A00000000ICON<><>");
  EXPECT_EQ(painted_box(*button, 9), (Painted{10, 10, 13, 11, 7}));
  EXPECT_EQ(button->at(8, 8), 12);  // the recess ring's corner, two pixels out
  const auto* missing = draw(style + "1U0A0A00000000NONE<>label<>");
  EXPECT_EQ(painted_box(*missing, 8), Painted{});
  EXPECT_EQ(painted_box(*missing, 1), Painted{});
  EXPECT_EQ(painted_box(*missing, 12).left, 10);
  EXPECT_EQ(files.asked.back(), "NONE.ICN");
}

}  // namespace
