// The text report: aligned tables with bar charts of block characters (UTF-8), 79 columns at
// most, for a person at a terminal. Writes into a string only.
#pragma once

#include <string>

#include "stats/stats_report.h"

namespace nuvik::stats {

// The longest line the report writes, in terminal columns.
inline constexpr std::size_t kTextColumns = 79;

// The whole text report. Text from the log shows as printable ASCII and \xNN.
[[nodiscard]] std::string text_report(const StatsReport& report);

// A bar of `value` against `most` in at most `columns` cells, in eighths of a cell; a value
// above 0 shows at least an eighth. Empty for 0 or garbage (most <= 0).
[[nodiscard]] std::string bar_of(std::int64_t value, std::int64_t most, std::size_t columns);

}  // namespace nuvik::stats
