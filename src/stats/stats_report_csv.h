// The CSV report: one table per name asked for, each with a header row, tables parted by an
// empty line. Writes into a string only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "stats/stats_report.h"

namespace nuvik::stats {

enum class CsvTable { summary, weekday, hour, weekday_hour, node, month, speed, top };
inline constexpr std::array<std::string_view, 8> kCsvTableNames = {
    "summary", "weekday", "hour", "weekday_hour", "node", "month", "speed", "top"};
// The table shown when none is asked for: the bulletins' own.
inline constexpr CsvTable kDefaultCsvTable = CsvTable::weekday;

// The table of a --table name; nothing for an unknown one.
[[nodiscard]] std::optional<CsvTable> csv_table_named(std::string_view name);

// One table: a header row, then its rows, CR LF line ends as RFC 4180 has them.
[[nodiscard]] std::string csv_table(const StatsReport& report, CsvTable table);

}  // namespace nuvik::stats
