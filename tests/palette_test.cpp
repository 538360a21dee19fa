#include "bulletins/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace {

using nuvik::ColorTable;
using nuvik::sgr_to_palette;
using Entries = std::array<std::int16_t, nuvik::kColorEntries>;

struct MapRow {
  std::int16_t sgr;
  std::int16_t normal;      // after an attribute of 0
  std::int16_t bright;      // after an attribute of 1
  std::int16_t background;  // standing alone
};

// Every number a map lists, and the neighbours and oddities that no map lists.
constexpr MapRow kMaps[] = {
    {30, 0, 8, 30},
    {31, 4, 12, 31},
    {32, 2, 10, 32},
    {33, 6, 14, 33},
    {34, 1, 9, 34},
    {35, 5, 13, 35},
    {36, 3, 11, 36},
    {37, 7, 15, 37},
    {40, 0, 0, 0},
    {41, 4, 4, 4},
    {42, 2, 2, 2},
    {43, 6, 6, 6},
    {44, 1, 1, 1},
    {45, 5, 5, 5},
    {46, 3, 3, 3},
    {47, 7, 7, 7},
    {29, 29, 29, 29},
    {38, 38, 38, 38},
    {39, 39, 39, 39},
    {48, 48, 48, 48},
    {90, 90, 90, 90},
    {97, 97, 97, 97},
    {2, 2, 2, 2},
    {-1, -1, -1, -1},
    {-30, -30, -30, -30},
    {-32768, -32768, -32768, -32768},
    {32767, 32767, 32767, 32767},
};

ColorTable table(std::initializer_list<std::int16_t> values) {
  ColorTable colors;
  std::copy(values.begin(), values.end(), colors.entries.begin());
  return colors;
}

TEST(Palette, MapsEverySgrNumberByTheTokenBeforeIt) {
  for (const MapRow& row : kMaps) {
    SCOPED_TRACE(row.sgr);
    ColorTable normal = table({0, row.sgr});
    sgr_to_palette(normal, 2);
    EXPECT_EQ(normal.entries[0], 0);
    EXPECT_EQ(normal.entries[1], row.normal);

    ColorTable bright = table({1, row.sgr});
    sgr_to_palette(bright, 2);
    EXPECT_EQ(bright.entries[0], 1);
    EXPECT_EQ(bright.entries[1], row.bright);

    ColorTable alone = table({row.sgr});
    sgr_to_palette(alone, 1);
    EXPECT_EQ(alone.entries[0], row.background);
  }
}

TEST(Palette, ColorsOfZeroAndOneAfterATokenStayAsTheyAre) {
  for (const std::int16_t token : std::initializer_list<std::int16_t>{0, 1}) {
    for (const std::int16_t color : std::initializer_list<std::int16_t>{0, 1}) {
      ColorTable colors = table({token, color, 44});
      sgr_to_palette(colors, 3);
      EXPECT_EQ(colors.entries, (table({token, color, 1}).entries));
    }
  }
}

struct WalkRow {
  const char* what;
  Entries before;
  std::uint16_t entry_count;
  Entries after;
};

constexpr Entries kDefaults = {40, 1, 37, 1, 33, 1, 31, 1, 32, 1, 33, 1, 34, 1, 35, 1, 36, 1, 37};

const WalkRow kWalks[] = {
    {"defaults", kDefaults, 19, {0, 1, 15, 1, 14, 1, 12, 1, 10, 1, 14, 1, 9, 1, 13, 1, 11, 1, 15}},
    {"blue background and normal pairs",
     {44, 0, 36, 1, 33, 1, 31, 0, 32, 1, 35, 0, 33, 1, 34, 0, 37, 1, 30},
     19,
     {1, 0, 3, 1, 14, 1, 12, 0, 2, 1, 13, 0, 6, 1, 9, 0, 7, 1, 8}},
    // A background of 0 pairs with the frame attribute; the frame foreground then stands alone
    // and stays; the pairs are back in step at entry 3.
    {"background 0",
     {0, 1, 37, 1, 33, 1, 31, 1, 32, 1, 33, 1, 34, 1, 35, 1, 36, 1, 37},
     19,
     {0, 1, 37, 1, 14, 1, 12, 1, 10, 1, 14, 1, 9, 1, 13, 1, 11, 1, 15}},
    {"background 1",
     {1, 0, 37, 0, 33, 1, 31, 1, 32, 1, 33, 1, 34, 1, 35, 1, 36, 1, 37},
     19,
     {1, 0, 37, 0, 6, 1, 12, 1, 10, 1, 14, 1, 9, 1, 13, 1, 11, 1, 15}},
    // An attribute of 5 stands alone, and so does the foreground after it.
    {"attribute 5",
     {40, 1, 37, 1, 33, 5, 31, 1, 32, 1, 33, 1, 34, 1, 35, 1, 36, 1, 37},
     19,
     {0, 1, 15, 1, 14, 5, 31, 1, 10, 1, 14, 1, 9, 1, 13, 1, 11, 1, 15}},
    // Pairs 0/1 up to 16/17, then a token in the last place with nothing after it.
    {"all zeros", {}, 19, {}},
    {"token last with a color after it",
     kDefaults,
     18,
     {0, 1, 15, 1, 14, 1, 12, 1, 10, 1, 14, 1, 9, 1, 13, 1, 11, 1, 37}},
    {"only the first pair",
     kDefaults,
     3,
     {0, 1, 15, 1, 33, 1, 31, 1, 32, 1, 33, 1, 34, 1, 35, 1, 36, 1, 37}},
    {"nothing walked", kDefaults, 0, kDefaults},
    // A count past the table walks the table and no further.
    {"count past the table",
     kDefaults,
     0xFFFF,
     {0, 1, 15, 1, 14, 1, 12, 1, 10, 1, 14, 1, 9, 1, 13, 1, 11, 1, 15}},
};

TEST(Palette, WalksTheTableAsTokens) {
  for (const WalkRow& row : kWalks) {
    SCOPED_TRACE(row.what);
    ColorTable colors;
    colors.entries = row.before;
    sgr_to_palette(colors, row.entry_count);
    EXPECT_EQ(colors.entries, row.after);
  }
}

}  // namespace
