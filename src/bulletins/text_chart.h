// The boxed character chart that the ANSI and plain bulletins share: one column layout, with
// color switches only when a color table is given. Formats only; writes to one stream.
#pragma once

#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/chart_model.h"
#include "platform/text_stream.h"
#include "run/color_table.h"

namespace nuvik {

// Writes the header (when printed), the chart lines and the footer (when printed). With
// `colors` null the lines are the plain ones, 78 columns; otherwise every line starts with the
// frame switch and ends with one space and the reset, and the title, bars and names carry their
// own switches, with the table's numbers written as they stand. Data texts go out as data.
void write_text_chart(platform::TextWriter& out, const ColorTable* colors,
                      std::string_view bbs_name, const CallerTally& tally, const ChartModel& chart,
                      const BulletinText& texts);

}  // namespace nuvik
