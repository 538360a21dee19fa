// Plain bulletin: the boxed chart in code page 437 box drawing, no escape sequences, CR LF lines.
// Formats only; every value comes from records filled earlier in the run.
#pragma once

#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/chart_model.h"
#include "platform/text_stream.h"
#include "run/color_table.h"

namespace nuvik {

// Writes the header (unless disabled), the chart and the footer to `out`. Texts from the data
// are written as data. Write results are left to the stream (flush reports).
void write_ascii_bulletin(platform::TextWriter& out, std::string_view bbs_name,
                          const CallerTally& tally, const ChartModel& chart,
                          const BulletinText& texts);

}  // namespace nuvik
