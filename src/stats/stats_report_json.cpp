/*
 * Builds the report as one JSON object by appending to a single string from top to bottom. The
 * helpers write a member and the comma that ends it, and json_report puts the nested parts
 * together by hand. Each text value passes through append_json_string, while the row functions
 * settle which weekdays, nodes, months and speeds appear and in what order.
 */
#include "stats/stats_report_json.h"

#include "stats/stats_rows.h"
#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

// The version of the object's layout; a change that could break a reader raises it.
constexpr int kJsonFormat = 1;

void key(std::string& out, std::string_view name) {
  out += "  ";
  append_json_string(out, name);
  out += ": ";
}

// Ends with a comma, so it cannot write the last member of the object.
void number_field(std::string& out, std::string_view name, std::int64_t value) {
  key(out, name);
  append_number(out, value);
  out += ",\n";
}

void string_field(std::string& out, std::string_view name, std::string_view value) {
  key(out, name);
  append_json_string(out, value);
  out += ",\n";
}

template <std::size_t N>
void number_list(std::string& out, const std::array<std::int64_t, N>& values) {
  out += '[';
  for (std::size_t k = 0; k < N; ++k) {
    if (k > 0) out += ", ";
    append_number(out, values[k]);
  }
  out += ']';
}

// Keeps the order of the rows; with no rows the member is still there, as {}.
void keyed_object(std::string& out, std::string_view name, const std::vector<KeyedCount>& rows) {
  key(out, name);
  out += '{';
  for (std::size_t k = 0; k < rows.size(); ++k) {
    out += k > 0 ? ", " : "";
    append_json_string(out, rows[k].key);
    out += ": ";
    append_number(out, rows[k].logons);
  }
  out += "},\n";
}

}  // namespace

std::string json_report(const StatsReport& report) {
  // The report holds its tally by pointer, which must not be null here.
  const StatsTally& tally = *report.tally;
  std::string out = "{\n";
  number_field(out, "format", kJsonFormat);
  string_field(out, "log", report.log_path);
  key(out, "local_counted");
  out += report.local_counted ? "true,\n" : "false,\n";
  key(out, "window");
  if (!tally.window.active) {
    out += "null,\n";
  } else {
    // An active window that keeps no day is still an object, with kNoDay for both ends in place of
    // its bounds; null means that no window was set.
    const bool no_day = keeps_no_day(tally.window);
    out += "{\"from\": ";
    append_json_string(out, iso_day(no_day ? kNoDay : tally.window.first_day));
    out += ", \"to\": ";
    append_json_string(out, iso_day(no_day ? kNoDay : tally.window.last_day));
    out += "},\n";
  }
  number_field(out, "total", tally.total);
  // Written even when local logons were left out of the count; local_counted tells a reader which
  // case it is.
  number_field(out, "local", tally.local);
  string_field(out, "from", report.from_date.view());
  string_field(out, "to", report.to_date.view());
  string_field(out, "first", iso_day(tally.first_day));
  string_field(out, "last", iso_day(tally.last_day));
  string_field(out, "busiest_weekday",
               report.busiest_weekday < 0
                   ? std::string_view{}
                   : kWeekdayNames[static_cast<std::size_t>(report.busiest_weekday)]);
  key(out, "busiest_hour");
  // Hour 0 is a real hour, so no busiest hour is null and not 0.
  if (report.busiest_hour < 0) {
    out += "null,\n";
  } else {
    append_number(out, report.busiest_hour);
    out += ",\n";
  }
  keyed_object(out, "weekday", weekday_rows(tally));
  key(out, "hour");
  number_list(out, tally.hour);
  out += ",\n";
  number_field(out, "hour_unknown", tally.hour_unknown);
  key(out, "weekday_hour");
  out += "{\n";
  // kDisplayOrder gives the order of the days, and its entries index both the names and the
  // counts.
  for (std::size_t k = 0; k < kDisplayOrder.size(); ++k) {
    const std::size_t day = kDisplayOrder[k];
    out += "    ";
    append_json_string(out, kWeekdayNames[day]);
    out += ": ";
    number_list(out, tally.weekday_hour[day]);
    out += k + 1 < kDisplayOrder.size() ? ",\n" : "\n";
  }
  out += "  },\n";
  keyed_object(out, "node", node_rows(tally));
  keyed_object(out, "month", month_rows(tally));
  keyed_object(out, "speed", speed_rows(tally));
  key(out, "top");
  out += '[';
  for (std::size_t k = 0; k < report.top.size(); ++k) {
    out += k > 0 ? ",\n    " : "\n    ";
    out += "{\"name\": ";
    append_json_string(out, report.top[k].name);
    out += ", \"logons\": ";
    append_number(out, report.top[k].logons);
    out += '}';
  }
  // An empty list closes on the same line as [], a filled one on a line of its own.
  out += report.top.empty() ? "],\n" : "\n  ],\n";
  key(out, "top_exact");
  // The last member, so it takes no comma; a member added after it must move the comma too.
  out += report.top_exact ? "true\n" : "false\n";
  out += "}\n";
  return out;
}

}  // namespace nuvik::stats
