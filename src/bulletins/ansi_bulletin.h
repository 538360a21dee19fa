// ANSI bulletin: the plain chart with ANSI SGR color switches from the color table (still SGR
// numbers), one more space per line. Must run before the palette conversion.
#pragma once

#include "analysis/callers_log.h"
#include "analysis/chart.h"
#include "run/color_file.h"
#include "run/settings.h"

namespace nuvik {

// Writes the header, the colored chart and the footer to settings.ansi_stream.
void write_ansi_bulletin(RunSettings& settings, const ColorTable& colors, const CallerTally& tally,
                         const ChartModel& chart, const BulletinText& texts);

}  // namespace nuvik
