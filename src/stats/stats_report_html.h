// The web page report: one HTML5 file that stands alone (inline CSS and SVG charts, no script,
// nothing loaded from elsewhere), its tables laid out in docs/stats-html.md. Writes into a string
// only.
#pragma once

#include <string>
#include <string_view>

#include "stats/stats_report.h"

namespace nuvik::stats {

// The whole page. `title` names the board in the heading (code page 437, as the log's text);
// empty gives "Callers log" and the log's file name. Text from the log and the title are data,
// never markup, whatever bytes they hold; the same report gives the same bytes on every run.
[[nodiscard]] std::string html_report(const StatsReport& report, std::string_view title);

}  // namespace nuvik::stats
