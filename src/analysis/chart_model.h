// The chart record: seven bar strips, the scale top and the title pads that every bulletin form
// draws from. Filled by build_chart, only read by the writers. No code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/caller_tally.h"
#include "platform/fixed_text.h"

namespace nuvik {

inline constexpr std::size_t kStripCells = 21;
inline constexpr int kShownCells = 15;  // a chart has at most 15 rows
inline constexpr int kCallersPerCell = 10;
inline constexpr char kBlockCell = '\xdb';  // full block in code page 437
inline constexpr char kOverflowCell = '+';  // top of a bar that runs past the scale
inline constexpr std::int32_t kLowestScaleTop = 10;
inline constexpr std::int32_t kHighestScaleTop = 150;
inline constexpr std::size_t kBoxInnerWidth = 72;
// The texts of the two title lines and of the day names, the same in every bulletin form.
inline constexpr std::string_view kDateTitleText = "Day of Week Usage from ";
inline constexpr std::string_view kDateJoinText = " to ";
inline constexpr std::string_view kTotalTitleText = " Total Callers to ";
// In display order, Sunday first.
inline constexpr std::array<std::string_view, kWeekdays> kDayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct BarStrip {
  std::array<char, kStripCells> cells{};  // cell 0 at the foot
};

struct ChartModel {
  std::array<BarStrip, kWeekdays> strips{};  // by weekday index, 0 = Monday
  std::int32_t scale_top = kLowestScaleTop;
  FixedText<kBoxInnerWidth> left_pad;
  FixedText<kBoxInnerWidth> right_pad;
};

// Display column k (0 = Sunday ... 6 = Saturday) shows this weekday index.
[[nodiscard]] constexpr int weekday_of_column(int column) { return (column + 6) % 7; }

}  // namespace nuvik
