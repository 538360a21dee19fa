// The JSON report: one object, laid out in docs/stats-json.md. Writes into a string only.
#pragma once

#include <string>

#include "stats/stats_report.h"

namespace nuvik::stats {

// The report as one JSON object and a line end. Always valid JSON, whatever the log held.
[[nodiscard]] std::string json_report(const StatsReport& report);

}  // namespace nuvik::stats
