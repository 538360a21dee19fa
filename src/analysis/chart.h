// Chart model: bar strips, scale top and title pads from a tally. No I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/chart_model.h"
#include "platform/fixed_text.h"

namespace nuvik {

// Number of decimal digits of the value; 1 for anything below 10.
[[nodiscard]] int digit_count(std::int64_t value);

// Fills the model from the tally: strips, scale top and the total title's pads. Rows R =
// scale_top / 10.
void build_chart(const CallerTally& tally, std::string_view bbs_name, ChartModel& chart);

}  // namespace nuvik
