// Chart model: bar strips, scale top and title pads from a tally. Reads the color file in the
// middle, as the run's order demands; no other I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/callers_log.h"
#include "platform/fixed_text.h"
#include "run/color_file.h"

namespace nuvik {

inline constexpr std::size_t kStripCells = 21;
inline constexpr int kShownCells = 15;  // a chart has at most 15 rows
inline constexpr int kCallersPerCell = 10;
inline constexpr char kBlockCell = '\xdb';  // full block in code page 437
inline constexpr char kOverflowCell = '+';  // top of a bar that runs past the scale
inline constexpr std::int32_t kLowestScaleTop = 10;
inline constexpr std::int32_t kHighestScaleTop = 150;
inline constexpr std::size_t kBoxInnerWidth = 72;
inline constexpr std::string_view kTotalTitleText = " Total Callers to ";

struct BarStrip {
  std::array<char, kStripCells> cells{};  // cell 0 at the foot
};

struct ChartModel {
  std::array<BarStrip, 7> strips{};  // by weekday index, 0 = Monday
  std::int32_t scale_top = kLowestScaleTop;
  FixedText<kBoxInnerWidth> left_pad;
  FixedText<kBoxInnerWidth> right_pad;
};

// Display column k (0 = Sunday ... 6 = Saturday) shows this weekday index.
[[nodiscard]] constexpr int weekday_of_column(int column) { return (column + 6) % 7; }

// Number of decimal digits of the value; 1 for anything below 10.
[[nodiscard]] int digit_count(std::int64_t value);

// Fills the model from the tally; reads the color file into colors and texts between the strips
// and the scale top. Rows R = scale_top / 10.
void build_chart(const CallerTally& tally, std::string_view bbs_name, ChartModel& chart,
                 ColorTable& colors, BulletinText& texts);
// The same without the color file: strips, scale top and pads only.
void build_chart_model(const CallerTally& tally, std::string_view bbs_name, ChartModel& chart);

}  // namespace nuvik
