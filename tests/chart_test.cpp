/*
 * Builds chart models from tallies with a single busy weekday and checks the bar cells, the top of
 * the scale and the blanks around the title. Two further tests cover the helpers for counting
 * digits and for mapping display columns to weekday indexes.
 */
#include "analysis/chart.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the block cell is replaced; blanks and the '+' pass through unchanged, so an expected strip
// can be typed as plain text.
std::string strip_text(const nuvik::BarStrip& strip) {
  std::string text;
  for (char c : strip.cells) text += c == nuvik::kBlockCell ? '#' : c;
  return text;
}

// One block stands for each full ten, the remainder dropped: 57 gives 5 blocks. The bar grows to
// 15 blocks at 150 to 159; from 160 on, the fifteenth cell turns into '+' above 14 blocks, however
// large the count.
TEST(Chart, StripsByCount) {
  struct Case {
    std::int32_t count;
    std::string cells;  // 21 cells from the foot up, '#' for a block
  };
  const std::string blank(21, ' ');
  const Case cases[] = {
      {0, blank},
      {9, blank},
      {10, "#" + std::string(20, ' ')},
      {19, "#" + std::string(20, ' ')},
      {57, std::string(5, '#') + std::string(16, ' ')},
      {149, std::string(14, '#') + std::string(7, ' ')},
      {150, std::string(15, '#') + std::string(6, ' ')},
      {159, std::string(15, '#') + std::string(6, ' ')},
      {160, std::string(14, '#') + "+" + std::string(6, ' ')},
      {1000, std::string(14, '#') + "+" + std::string(6, ' ')},
      {2'000'000'000, std::string(14, '#') + "+" + std::string(6, ' ')},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.count);
    nuvik::CallerTally tally;
    tally.counts[2] = row.count;
    tally.total = row.count;
    nuvik::ChartModel chart;
    nuvik::build_chart(tally, "Board", chart);
    EXPECT_EQ(strip_text(chart.strips[2]), row.cells);
    EXPECT_EQ(strip_text(chart.strips[1]), blank);
  }
}

// The scale top is the busiest count held between 10 and 150. The pad is 54 less the name length
// and the digits of the total, never below 0: 54 - 20 - 3 = 31 for the total 218. The left side
// gets half, rounded down, and the right side the rest, so 15 and 16.
TEST(Chart, ScaleTopAndPads) {
  struct Case {
    std::int32_t busiest;
    std::int32_t total;
    std::size_t name_length;
    std::int32_t scale_top;
    std::size_t left, right;
  };
  const Case cases[] = {
      {0, 0, 17, 10, 18, 18},     // 53 - 17 = 36
      {0, 0, 0, 10, 26, 27},      // empty name, total 0: pad 53
      {9, 9, 20, 10, 16, 17},     // pad 33
      {57, 218, 20, 57, 15, 16},  // 3-digit total, 20-character name: pad 31
      {155, 155, 47, 150, 2, 2},  // pad 4
      {1000, 33002, 47, 150, 1, 1},
      {1000, 99999, 47, 150, 1, 1},
      {1000, 100000, 47, 150, 0, 1},         // six digits: pad 1
      {1000, 2'000'000'000, 47, 150, 0, 0},  // pad below 0 is none
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(testing::Message() << row.busiest << " " << row.total << " " << row.name_length);
    nuvik::CallerTally tally;
    tally.counts[4] = row.busiest;
    // Set apart from the counts, so the width of the total can vary while the busiest day stays at
    // 1000.
    tally.total = row.total;
    nuvik::ChartModel chart;
    nuvik::build_chart(tally, std::string(row.name_length, 'n'), chart);
    EXPECT_EQ(chart.scale_top, row.scale_top);
    EXPECT_EQ(chart.left_pad.view(), std::string(row.left, ' '));
    EXPECT_EQ(chart.right_pad.view(), std::string(row.right, ' '));
  }
}

// Zero and negative values count as one digit; the other rows sit on both sides of each power of
// ten up to 100000.
TEST(Chart, DigitCount) {
  const std::pair<std::int64_t, int> cases[] = {
      {-32768, 1}, {-1, 1},    {0, 1},     {9, 1},      {10, 2},
      {99, 2},     {100, 3},   {999, 3},   {1000, 4},   {9999, 4},
      {10000, 5},  {32767, 5}, {99999, 5}, {100000, 6}, {2147483647, 10}};
  for (const auto& [value, digits] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(nuvik::digit_count(value), digits);
  }
}

TEST(Chart, DisplayColumnsStartOnSunday) {
  // Weekday indexes start on Monday, so column 0 maps to 6 and each later column to its own number
  // less one.
  const int expected[] = {6, 0, 1, 2, 3, 4, 5};
  for (int column = 0; column < 7; ++column)
    EXPECT_EQ(nuvik::weekday_of_column(column), expected[column]);
}

}  // namespace
