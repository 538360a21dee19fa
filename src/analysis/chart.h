// Chart model: bar strips, scale top and title pads from a tally. Reads the color file in the
// middle, as the run's order demands; no other I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/chart_model.h"
#include "platform/fixed_text.h"
#include "run/color_file.h"

namespace nuvik {

// Number of decimal digits of the value; 1 for anything below 10.
[[nodiscard]] int digit_count(std::int64_t value);

// Fills the model from the tally; reads the color file into colors and texts between the strips
// and the scale top. Rows R = scale_top / 10.
void build_chart(const CallerTally& tally, std::string_view bbs_name, ChartModel& chart,
                 ColorTable& colors, BulletinText& texts);
// The same without the color file: strips, scale top and pads only.
void build_chart_model(const CallerTally& tally, std::string_view bbs_name, ChartModel& chart);

}  // namespace nuvik
