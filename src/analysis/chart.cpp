#include "analysis/chart.h"

#include <algorithm>

namespace nuvik {
namespace {

// The strips: one cell per 10 callers; past 15 cells the top shown cell turns into "+".
void fill_strips(const CallerTally& tally, ChartModel& chart) {
  for (std::size_t day = 0; day < chart.strips.size(); ++day) {
    BarStrip& strip = chart.strips[day];
    strip.cells.fill(' ');
    const std::int32_t cells = tally.counts[day] / kCallersPerCell;
    if (cells > kShownCells) {
      std::fill_n(strip.cells.begin(), kShownCells, kBlockCell);
      strip.cells[kShownCells - 1] = kOverflowCell;
    } else if (cells > 0) {
      std::fill_n(strip.cells.begin(), cells, kBlockCell);
    }
  }
}

void fill_scale_and_pads(const CallerTally& tally, std::string_view bbs_name, ChartModel& chart) {
  const std::int32_t busiest = *std::max_element(tally.counts.begin(), tally.counts.end());
  chart.scale_top =
      std::clamp(std::max<std::int32_t>(busiest, 0), kLowestScaleTop, kHighestScaleTop);
  const auto used = static_cast<std::int64_t>(digit_count(tally.total)) +
                    static_cast<std::int64_t>(kTotalTitleText.size()) +
                    static_cast<std::int64_t>(bbs_name.size());
  // A total of more than five digits with a long name could leave less than nothing; then the
  // title simply has no pad.
  const std::int64_t pad =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(kBoxInnerWidth) - used);
  const std::string_view spaces =
      "                                                                        ";
  chart.left_pad.assign(spaces.substr(0, static_cast<std::size_t>(pad / 2)));
  chart.right_pad.assign(spaces.substr(0, static_cast<std::size_t>(pad - pad / 2)));
}

}  // namespace

int digit_count(std::int64_t value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

void build_chart(const CallerTally& tally, std::string_view bbs_name, ChartModel& chart) {
  fill_strips(tally, chart);
  fill_scale_and_pads(tally, bbs_name, chart);
}

}  // namespace nuvik
