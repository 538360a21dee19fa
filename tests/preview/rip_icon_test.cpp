// The .ICN reader: four bit planes a row, the first plane the color's highest bit; the icon of
// the reference's icon probe; and files that are no icon.
#include "preview/rip_icon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using nuvik::preview::RipImage;

void put_word(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// An icon file of these pixels, rows top down, with the two bytes of padding at its end.
std::string icn_file(int width, const std::vector<std::vector<int>>& rows) {
  std::string file;
  put_word(file, static_cast<unsigned>(width - 1));
  put_word(file, static_cast<unsigned>(rows.size() - 1));
  const auto plane_bytes = static_cast<std::size_t>((width + 7) / 8);
  for (const std::vector<int>& row : rows) {
    for (const int bit : {8, 4, 2, 1}) {
      std::string plane(plane_bytes, '\0');
      for (int x = 0; x < width; ++x) {
        if ((row[static_cast<std::size_t>(x)] & bit) != 0) {
          plane[static_cast<std::size_t>(x / 8)] =
              static_cast<char>(plane[static_cast<std::size_t>(x / 8)] | (0x80 >> (x % 8)));
        }
      }
      file += plane;
    }
  }
  return file + std::string(2, '\0');
}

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

}  // namespace
