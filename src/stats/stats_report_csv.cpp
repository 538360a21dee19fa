/*
 * Turns a finished report into one CSV table, returned as a string. csv_table_named maps a table
 * name to its enum value, and csv_table picks the writer by that value: the weekday, node, month
 * and speed tables share keyed, the others build their own columns. Keys, caller names and other
 * text values go through append_csv_field, while headers and fixed weekday names are written as
 * they are. The report's tally must not be null.
 */
#include "stats/stats_report_csv.h"

#include "stats/stats_rows.h"
#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void row(std::string& out, std::string_view key, std::int64_t value) {
  append_csv_field(out, key);
  out += ',';
  append_number(out, value);
  out += kLineEnd;
}

void text_row(std::string& out, std::string_view key, std::string_view value) {
  append_csv_field(out, key);
  out += ',';
  append_csv_field(out, value);
  out += kLineEnd;
}

void keyed(std::string& out, std::string_view key_name, const std::vector<KeyedCount>& rows) {
  out += key_name;
  out += ",logons";
  out += kLineEnd;
  for (const KeyedCount& keyed_row : rows) row(out, keyed_row.key, keyed_row.logons);
}

void summary(std::string& out, const StatsReport& report) {
  const StatsTally& tally = *report.tally;
  // A window that keeps no day has its last day before its first, so its bounds are left empty
  // instead of being shown as dates. The rows themselves stay, so a summary has the same fields
  // for any report.
  const bool bounds_shown = tally.window.active && !keeps_no_day(tally.window);
  out += "field,value";
  out += kLineEnd;
  row(out, "total", tally.total);
  row(out, "local", tally.local);
  text_row(out, "local_counted", report.local_counted ? "yes" : "no");
  text_row(out, "from", report.from_date.view());
  text_row(out, "to", report.to_date.view());
  text_row(out, "first", iso_day(tally.first_day));
  text_row(out, "last", iso_day(tally.last_day));
  text_row(out, "window_from", bounds_shown ? iso_day(tally.window.first_day) : "");
  text_row(out, "window_to", bounds_shown ? iso_day(tally.window.last_day) : "");
  // The -1 of a report without logons is caught before the cast, which would turn it into a huge
  // index.
  text_row(out, "busiest_weekday",
           report.busiest_weekday < 0
               ? std::string_view{}
               : kWeekdayNames[static_cast<std::size_t>(report.busiest_weekday)]);
  // Hour 0 is a real result, so an unknown hour becomes an empty field, not a 0.
  std::string hour;
  if (report.busiest_hour >= 0) append_number(hour, report.busiest_hour);
  text_row(out, "busiest_hour", hour);
  row(out, "hour_unknown", tally.hour_unknown);
  text_row(out, "top_exact", report.top_exact ? "yes" : "no");
}

// Logons without a known hour have no column here; the hour table and the summary give their
// number.
void weekday_hour(std::string& out, const StatsTally& tally) {
  out += "weekday";
  for (std::size_t hour = 0; hour < kHours; ++hour) {
    out += ',';
    append_number(out, static_cast<std::int64_t>(hour));
  }
  out += kLineEnd;
  for (const std::size_t day : kDisplayOrder) {
    out += kWeekdayNames[day];
    for (const std::int64_t count : tally.weekday_hour[day]) {
      out += ',';
      append_number(out, count);
    }
    out += kLineEnd;
  }
}

}  // namespace

// The position in kCsvTableNames is cast to the enum, so both lists must keep the same order:
// "hour" at index 2 is CsvTable::hour.
std::optional<CsvTable> csv_table_named(std::string_view name) {
  for (std::size_t k = 0; k < kCsvTableNames.size(); ++k) {
    if (kCsvTableNames[k] == name) return static_cast<CsvTable>(k);
  }
  return std::nullopt;
}

std::string csv_table(const StatsReport& report, CsvTable table) {
  const StatsTally& tally = *report.tally;
  std::string out;
  switch (table) {
    case CsvTable::summary:
      summary(out, report);
      break;
    case CsvTable::weekday:
      keyed(out, "weekday", weekday_rows(tally));
      break;
    case CsvTable::hour:
      out += "hour,logons";
      out += kLineEnd;
      for (std::size_t hour = 0; hour < kHours; ++hour) {
        out += std::to_string(hour);
        out += ',';
        append_number(out, tally.hour[hour]);
        out += kLineEnd;
      }
      // Hours with no logons keep their row, but the "?" row appears only when it has something to
      // count.
      if (tally.hour_unknown != 0) row(out, kUnknownKey, tally.hour_unknown);
      break;
    case CsvTable::weekday_hour:
      weekday_hour(out, tally);
      break;
    case CsvTable::node:
      keyed(out, "node", node_rows(tally));
      break;
    case CsvTable::month:
      keyed(out, "month", month_rows(tally));
      break;
    case CsvTable::speed:
      keyed(out, "speed", speed_rows(tally));
      break;
    case CsvTable::top:
      out += "rank,name,logons";
      out += kLineEnd;
      // Ranks follow the order of report.top, which is not sorted here; callers with equal logons
      // still get different ranks.
      for (std::size_t k = 0; k < report.top.size(); ++k) {
        append_number(out, static_cast<std::int64_t>(k + 1));
        out += ',';
        append_csv_field(out, report.top[k].name);
        out += ',';
        append_number(out, report.top[k].logons);
        out += kLineEnd;
      }
      break;
  }
  return out;
}

}  // namespace nuvik::stats
