// Any callers log gives valid statistics: the JSON report is valid JSON whose weekday counts sum
// to its total, every table adds up, the weekdays are the bulletins' counts, a window gives what
// the bulletins' window gives, the text report fits 79 columns and holds no control byte, no CSV
// field starts as a formula, no byte of the log becomes markup or a control byte on the web page,
// and a scan in segments merged in log order gives what one pass gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/date_window.h"
#include "fuzz/fuzz_support.h"
#include "stats/json_reader.h"
#include "stats/stats_report_csv.h"
#include "stats/stats_report_html.h"
#include "stats/stats_report_json.h"
#include "stats/stats_report_text.h"
#include "stats/stats_rows.h"
#include "stats/stats_support.h"
#include "stats/stats_text.h"

namespace {

using nuvik::stats::StatsTally;

nuvik::WindowRequest window_of(std::uint8_t control) {
  nuvik::WindowRequest request;
  switch ((control >> 1) & 3) {
    case 1:
      request.from_day = nuvik::parse_typed_date("01-01-90");
      request.to_day = nuvik::parse_typed_date("12-31-99");
      break;
    case 2:
      request.days = 1 + (control >> 3);
      break;
    case 3:
      request.from_day = nuvik::parse_typed_date("01-01-00");
      break;
    default:
      break;
  }
  return request;
}

void check_sums(const StatsTally& tally) {
  const stats_support::TableSums sums = stats_support::table_sums(tally);
  fuzz::require(sums.weekdays == tally.total, "weekdays sum to the total");
  fuzz::require(sums.hours == tally.total, "hours sum to the total");
  fuzz::require(sums.weekday_hours == tally.total, "weekday by hour sums to the total");
  fuzz::require(sums.nodes == tally.total, "nodes sum");
  fuzz::require(sums.months == tally.total, "months sum");
  fuzz::require(sums.speeds == tally.total, "speeds sum");
  fuzz::require(sums.names == tally.total, "names sum");
}

// Lines that end in `line_end`, hold no control byte and are at most `most` columns wide.
void check_text(const std::string& text, std::string_view line_end, std::size_t most) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(line_end, start);
    fuzz::require(end != std::string::npos, "every line ends");
    std::size_t columns = 0;
    for (std::size_t k = start; k < end; ++k) {
      const auto byte = static_cast<unsigned char>(text[k]);
      fuzz::require(byte >= 0x20 && byte != 0x7F, "no control byte in a report");
      columns += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    fuzz::require(columns <= most, "79 columns at most");
    start = end + line_end.size();
  }
}

// No CSV field, quoted or not, starts as a spreadsheet formula would.
void check_csv_fields(const std::string& text) {
  bool quoted = false;
  bool field_start = true;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (field_start) {
      const char first = c == '"' && k + 1 < text.size() ? text[k + 1] : c;
      fuzz::require(std::string_view("=+-@").find(first) == std::string_view::npos,
                    "no CSV field a spreadsheet takes for a formula");
      field_start = false;
    }
    if (c == '"') {
      quoted = !quoted;  // a doubled quote inside a field turns it twice
    } else if (!quoted && (c == ',' || c == '\n')) {
      field_start = true;
    }
  }
}

// The log's text on the page is data: no '<', '>', quote or control byte, and every '&' starts
// one of the five character references the page writes.
void check_html_text(std::string_view text) {
  std::string html;
  nuvik::stats::append_html_text(html, text);
  constexpr std::string_view kReferences[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  for (std::size_t k = 0; k < html.size(); ++k) {
    const auto byte = static_cast<unsigned char>(html[k]);
    fuzz::require(byte >= 0x20 && byte != 0x7F, "no control byte on the page");
    fuzz::require(std::string_view("<>\"'").find(html[k]) == std::string_view::npos,
                  "no markup character from the log on the page");
    if (html[k] != '&') continue;
    bool known = false;
    for (const std::string_view reference : kReferences) {
      known = known || std::string_view(html).substr(k).starts_with(reference);
    }
    fuzz::require(known, "every & starts a character reference");
  }
}

// The page: its seven tables, no script whatever the names, lines without a control byte.
void check_page(const std::string& page) {
  std::size_t tables = 0;
  for (std::size_t at = page.find("<table id="); at != std::string::npos;
       at = page.find("<table id=", at + 1)) {
    ++tables;
  }
  fuzz::require(tables == 7, "seven tables on the page");
  fuzz::require(page.find("<script") == std::string::npos, "no script on the page");
  check_text(page, "\n", SIZE_MAX);
}

// No CR, Ctrl-Z or line of 256 characters: lines are the pieces, so cutting at caller lines
// cuts where a parallel scan may.
bool is_plain_lines(std::string_view log) {
  std::size_t line = 0;
  for (const char c : log) {
    if (c == '\r' || c == '\x1a') return false;
    line = c == '\n' ? 0 : line + 1;
    if (line >= nuvik::kLinePieceChars) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const bool exclude_local = (control & 1) != 0;
  const std::string_view log(reinterpret_cast<const char*>(data + 1), size - 1);

  // The bulletins' window from counts per day, to hold the statistics' window against.
  auto ledger = std::make_unique<nuvik::DayLedger>();
  nuvik::CallerTally bulletin;
  nuvik::DayLedgerListener listener(*ledger);
  stats_support::scan_text(log, true, exclude_local, bulletin, listener);
  const nuvik::WindowRequest request = window_of(control);
  const nuvik::DateWindow window = nuvik::resolve_window(request, ledger->latest_day);

  const auto scan = stats_support::scan_stats(log, window, exclude_local);
  const StatsTally& tally = *scan.tally;
  fuzz::require(scan.bulletin == bulletin, "the same bulletin tally with either listener");
  check_sums(tally);
  nuvik::CallerTally titles = bulletin;
  if (window.active) {
    nuvik::window_title_dates(window, tally.earliest_record, tally.latest_record, titles);
  }
  const nuvik::CallerTally windowed = nuvik::windowed_tally(bulletin, *ledger, window);
  fuzz::require(titles.from_date == windowed.from_date && titles.to_date == windowed.to_date,
                "the bulletins' title dates");
  for (std::size_t day = 0; day < nuvik::kWeekdays; ++day) {
    fuzz::require(tally.weekday[day] == windowed.counts[day], "the bulletins' weekday counts");
  }

  const std::string json = stats_support::json_of(tally, titles, 10);
  std::string error;
  const json_reader::Value value = json_reader::read_json(json, error);
  fuzz::require(error.empty(), "valid JSON");
  std::int64_t weekdays = 0;
  for (const auto& member : value.at("weekday").members) weekdays += member.second.integer();
  fuzz::require(weekdays == value.at("total").integer(), "JSON weekdays sum to its total");
  fuzz::require(value.at("total").integer() == tally.total, "JSON total");

  nuvik::stats::StatsReport report;
  report.tally = &tally;
  report.log_path = log.substr(0, 40);
  report.from_date = titles.from_date;
  report.to_date = titles.to_date;
  report.top_asked = 10;
  for (const auto& caller : nuvik::stats::top_callers(tally.names, 10)) {
    report.top.push_back({std::string(caller.name), caller.logons});
  }
  nuvik::stats::find_busiest(report);
  check_text(nuvik::stats::text_report(report), "\n", nuvik::stats::kTextColumns);
  check_html_text(log);
  check_page(nuvik::stats::html_report(report, log.substr(0, 40)));
  for (std::size_t table = 0; table < nuvik::stats::kCsvTableNames.size(); ++table) {
    const std::string csv =
        nuvik::stats::csv_table(report, static_cast<nuvik::stats::CsvTable>(table));
    check_text(csv, "\r\n", SIZE_MAX);
    check_csv_fields(csv);
  }

  if (is_plain_lines(log)) {
    for (const std::size_t every : {2u, 7u}) {
      const auto parts = stats_support::scan_stats_in_segments(log, every, window, exclude_local);
      fuzz::require(stats_support::json_of(*parts.tally, titles, 10) == json,
                    "segments merged give one pass");
    }
  }
  return 0;
}
