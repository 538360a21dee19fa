// ANSI bulletin: the plain chart with ANSI SGR color switches from the color table (still SGR
// numbers), one more space per line. The table is only read: the RIP writer converts a copy.
#pragma once

#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/chart_model.h"
#include "platform/text_stream.h"
#include "run/color_table.h"

namespace nuvik {

// Writes the header, the colored chart and the footer to `out`; the same records always give the
// same bytes.
void write_ansi_bulletin(platform::TextWriter& out, std::string_view bbs_name,
                         const ColorTable& colors, const CallerTally& tally,
                         const ChartModel& chart, const BulletinText& texts);

}  // namespace nuvik
