// Plain bulletin: the boxed chart in code page 437 box drawing, no escape sequences, CR LF lines.
// Formats only; every value comes from records filled earlier in the run.
#pragma once

#include "analysis/callers_log.h"
#include "analysis/chart.h"
#include "run/color_file.h"
#include "run/settings.h"

namespace nuvik {

// Writes the header (unless disabled), the chart and the footer to settings.ascii_stream.
// Texts from the data are written as data. Write results are left to the stream (flush reports).
void write_ascii_bulletin(RunSettings& settings, const CallerTally& tally, const ChartModel& chart,
                          const BulletinText& texts);

}  // namespace nuvik
