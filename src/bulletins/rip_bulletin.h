// RIP bulletin: the chart as RIPscrip 1.54 commands on a fixed 15-row scale, with Enter, Stop
// and Non-Stop mouse buttons. Converts the color table to palette indices first.
#pragma once

#include <string_view>

#include "analysis/callers_log.h"
#include "analysis/chart.h"
#include "platform/text_stream.h"
#include "run/color_file.h"
#include "run/settings.h"

namespace nuvik {

// Runs sgr_to_palette on colors, then writes header, scene and footer to settings.rip_stream.
// The file ends with the footer, or with the scene's last line end when there is none.
void write_rip_bulletin(RunSettings& settings, ColorTable& colors, const BulletinText& texts,
                        const CallerTally& tally, const ChartModel& chart);

// Writes data into a RIP text parameter: a backslash goes before each "\", "|" and "!".
void write_rip_text(platform::TextWriter& writer, std::string_view text);

}  // namespace nuvik
