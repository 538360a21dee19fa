/*
 * Checks the text, CSV and JSON reports and the escaping they rest on, along with the escaping for
 * the HTML page. The first tests feed single strings to the append functions and single values to
 * bar_of. The later ones pass a small log through report_of, which scans it and fills a
 * StatsReport, and then compare what the report writers make of it. Logs with hostile bytes and an
 * empty log go through the same checks as an ordinary generated one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_reader.h"
#include "stats/stats_report_csv.h"
#include "stats/stats_report_json.h"
#include "stats/stats_report_text.h"
#include "stats/stats_text.h"
#include "stats_support.h"

namespace {

// One log text and what each kind of output must make of it; the JSON column includes the
// enclosing quotes.
struct EscapeCase {
  std::string_view what;
  std::string_view text;
  std::string_view shown;  // text and CSV reports
  std::string_view json;
  std::string_view html;  // the page: code page 437 glyphs, markup characters as references
};

const EscapeCase kEscapes[] = {
    {"plain", "JANE DOE", "JANE DOE", "\"JANE DOE\"", "JANE DOE"},
    {"quote and backslash", "A\"B\\C", "A\"B\\x5CC", "\"A\\\"B\\\\C\"", "A&quot;B\\x5CC"},
    {"control bytes", std::string_view("\x1b[2J\t\x00", 6), "\\x1B[2J\\x09\\x00",
     "\"\\u001B[2J\\u0009\\u0000\"", "\\x1B[2J\\x09\\x00"},
    {"DEL", "\x7f", "\\x7F", "\"\\u007F\"", "\\x7F"},
    {"UTF-8 kept", "J\xc3\xb6rg \xe2\x82\xac \xf0\x9f\x98\x80",
     "J\\xC3\\xB6rg \\xE2\\x82\\xAC "
     "\\xF0\\x9F\\x98\\x80",
     "\"J\xc3\xb6rg \xe2\x82\xac \xf0\x9f\x98\x80\"",
     "J\u251C\u2562rg \u0393\u00E9\u00BC \u2261\u0192\u00FF\u00C7"},
    {"CP437 bytes are no UTF-8", "J\x94RG", "J\\x94RG", "\"J\\u0094RG\"", "J\u00F6RG"},
    {"a C1 control in UTF-8",
     "\xc2\x9b"
     "2J",
     "\\xC2\\x9B2J", "\"\\u009B2J\"", "\u252C\u00A22J"},
    {"overlong", "\xc0\xaf", "\\xC0\\xAF", "\"\\u00C0\\u00AF\"", "\u2514\u00BB"},
    {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80", "\"\\u00ED\\u00A0\\u0080\"",
     "\u03C6\u00E1\u00C7"},
    {"cut short", "\xe2\x82", "\\xE2\\x82", "\"\\u00E2\\u0082\"", "\u0393\u00E9"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80",
     "\"\\u00F4\\u0090\\u0080\\u0080\"", "\u2320\u00C9\u00C7\u00C7"},
    {"markup", "<script>alert(1)</script>", "<script>alert(1)</script>",
     "\"<script>alert(1)</script>\"", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"ampersand and quotes", "A&B's \"Q\"", "A&B's \"Q\"", "\"A&B's \\\"Q\\\"\"",
     "A&amp;B&#39;s &quot;Q&quot;"},
    {"shades, a block and the last byte", "\xb0\xdb\xff", "\\xB0\\xDB\\xFF",
     "\"\\u00B0\\u00DB\\u00FF\"", "\u2591\u2588\u00A0"},
};

TEST(StatsText, LogTextIsEscaped) {
  for (const EscapeCase& row : kEscapes) {
    SCOPED_TRACE(std::string(row.what));
    std::string shown;
    nuvik::stats::append_shown(shown, row.text);
    EXPECT_EQ(shown, row.shown);
    std::string json;
    nuvik::stats::append_json_string(json, row.text);
    EXPECT_EQ(json, row.json);
    std::string error;
    (void)json_reader::read_json(json, error);
    // Besides matching the expected bytes, the string must be accepted by a JSON reader.
    EXPECT_EQ(error, "");
    std::string html;
    nuvik::stats::append_html_text(html, row.text);
    EXPECT_EQ(html, row.html);
  }
}

TEST(StatsText, CsvFieldsAndCuts) {
  // A comma, a quote or a leading space puts the field in quotes, with inner quotes doubled. A
  // leading =, +, - or @ also gets an apostrophe, but A=1 does not, since only the first character
  // matters. A leading tab is already shown as \x09, so the field then begins with a backslash and
  // is left alone.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"JANE DOE", "JANE DOE"},
      {"DOE, JANE", "\"DOE, JANE\""},
      {"6\" TALL", "\"6\"\" TALL\""},
      {" ANN", "\" ANN\""},
      {"", ""},
      {"\xff", "\\xFF"},
      // What a spreadsheet would take for a formula is made text.
      {"=1+1", "\"'=1+1\""},
      {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
      {"+1", "\"'+1\""},
      {"-1", "\"'-1\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"=A,\"B\"", "\"'=A,\"\"B\"\"\""},
      {"\t=1", "\\x09=1"},
      {"A=1", "A=1"},
  };
  for (const auto& [text, field] : rows) {
    SCOPED_TRACE(std::string(text));
    std::string out;
    nuvik::stats::append_csv_field(out, text);
    EXPECT_EQ(out, field);
  }
  // Widths count the escaped text, and the three dots take their share of them. At 8 columns there
  // is room for 5 before the dots: A and \x09 fill it exactly, while ABCD has only one column
  // left, too few for an escape of four, and is cut there. Two tabs take exactly 8 and stay whole.
  // A width of 3 leaves no room beside the dots, so the text is not cut at all.
  struct CutRow {
    std::string_view text;
    std::size_t columns;
    std::string_view shown;
  };
  // A cut goes between whole escapes only.
  const CutRow cuts[] = {
      {"ABCDEFGHIJ", 8, "ABCDE..."}, {"ABCDEFGH", 8, "ABCDEFGH"}, {"ABCD\tEFGHIJ", 8, "ABCD..."},
      {"ABC\tEFGHIJ", 8, "ABC..."},  {"AB\tEFGHIJ", 8, "AB..."},  {"A\tBCDEFGHIJ", 8, "A\\x09..."},
      {"\\\\\\", 8, "\\x5C..."},     {"\t\t", 8, "\\x09\\x09"},   {"ABCDEFGHIJ", 3, "ABCDEFGHIJ"},
  };
  for (const CutRow& row : cuts) {
    SCOPED_TRACE(std::string(row.text) + " in " + std::to_string(row.columns));
    std::string cut;
    nuvik::stats::append_shown_cut(cut, row.text, row.columns);
    EXPECT_EQ(cut, row.shown);
  }
}

TEST(StatsText, Bars) {
  struct Row {
    std::int64_t value, most;
    std::size_t columns;
    std::string bar;
  };
  // A bar is measured in eighths of a cell: 5 of 10 in 4 columns is 16 eighths, two full blocks. A
  // value above the maximum is held to the full width, and a maximum of zero or a negative value
  // gives an empty bar.
  const Row rows[] = {
      {0, 10, 40, ""},
      {5, 0, 40, ""},
      {10, 10, 4, "\u2588\u2588\u2588\u2588"},
      {5, 10, 4, "\u2588\u2588"},
      {1, 10, 4, "\u258D"},    // 3.2 eighths: 3
      {1, 1000, 4, "\u258F"},  // above 0 shows an eighth
      {15, 10, 2, "\u2588\u2588"},
      {-3, 10, 4, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.value) + " of " + std::to_string(row.most));
    EXPECT_EQ(nuvik::stats::bar_of(row.value, row.most, row.columns), row.bar);
  }
}

using stats_support::generated_log;

// Hostile bytes in every field: names, dates, nodes and speeds.
const std::string kHostileLog =
    ">>> This callers log was started at 1 on \"\\\x1b\n"
    "CALLER #1\n"
    "\x94\xff\"\\\x1b[31m called at 99:99:99 on \"\x01\\\x9b/x using Node 99999 at 0 baud\n"
    "CALLER #2\n" +
    std::string(200, 'N') + " called at 0\n" + "x called at 12 using Node \n";

// The report points to the tally that the scan owns, so the two are kept together and the report
// must not be used after its run is gone.
struct ReportRun {
  stats_support::StatsScan scan;
  nuvik::stats::StatsReport report;
};

ReportRun report_of(std::string_view log) {
  ReportRun run{stats_support::scan_stats(log), {}};
  run.report.tally = run.scan.tally.get();
  // The escape byte makes the path hostile as well, so a report that prints it has to escape it.
  run.report.log_path = "LOG\x1b";
  run.report.from_date = run.scan.bulletin.from_date;
  run.report.to_date = run.scan.bulletin.to_date;
  run.report.top_asked = 10;
  for (const auto& caller : nuvik::stats::top_callers(run.scan.tally->names, 10)) {
    run.report.top.push_back({std::string(caller.name), caller.logons});
  }
  // Works from the report alone, so the tally must already be set.
  nuvik::stats::find_busiest(run.report);
  return run;
}

// Bars are UTF-8 blocks of three bytes each, so line widths are counted in characters, by skipping
// continuation bytes.
std::size_t code_points(std::string_view line) {
  std::size_t count = 0;
  for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

TEST(StatsReport, JsonIsValidAndHoldsEveryField) {
  // The empty log matters as much as the hostile one: every field must still be there, with sums
  // that match its total.
  for (const std::string& log : {generated_log(9, 500), kHostileLog, std::string()}) {
    const ReportRun run = report_of(log);
    const std::string json = nuvik::stats::json_report(run.report);
    std::string error;
    const json_reader::Value value = json_reader::read_json(json, error);
    ASSERT_EQ(error, "") << json;
    EXPECT_EQ(value.at("format").integer(), 1);
    EXPECT_EQ(value.at("total").integer(), run.scan.tally->total);
    EXPECT_EQ(value.at("local").integer(), run.scan.tally->local);
    EXPECT_EQ(value.at("from").string, run.scan.bulletin.from_date.view());
    EXPECT_EQ(value.at("to").string, run.scan.bulletin.to_date.view());
    std::int64_t weekdays = 0;
    ASSERT_EQ(value.at("weekday").members.size(), 7u);
    EXPECT_EQ(value.at("weekday").members.front().first, "Sunday");
    EXPECT_EQ(value.at("weekday").members.back().first, "Saturday");
    for (const auto& [day, count] : value.at("weekday").members) weekdays += count.integer();
    // With exactly seven members and a sum equal to the total, even a logon with an unreadable
    // date must be counted under one of the seven days.
    EXPECT_EQ(weekdays, run.scan.tally->total);
    EXPECT_EQ(value.at("hour").items.size(), 24u);
    ASSERT_EQ(value.at("weekday_hour").members.size(), 7u);
    for (const auto& [day, hours] : value.at("weekday_hour").members) {
      EXPECT_EQ(hours.items.size(), 24u) << day;
    }
    // These objects have no fixed number of members, so only their sums are checked: no logon may
    // be lost or counted twice, whatever its node, date or speed looks like.
    for (const char* name : {"node", "month", "speed"}) {
      std::int64_t sum = 0;
      for (const auto& [key, count] : value.at(name).members) sum += count.integer();
      EXPECT_EQ(sum, run.scan.tally->total) << name;
    }
    // Present even when the log has no local logon, as the empty log shows.
    EXPECT_TRUE(value.at("speed").has("LOCAL"));
    EXPECT_EQ(value.at("top").items.size(), run.report.top.size());
    for (std::size_t k = 0; k < run.report.top.size(); ++k) {
      EXPECT_EQ(value.at("top").items[k].at("logons").integer(), run.report.top[k].logons);
    }
    EXPECT_TRUE(value.at("top_exact").boolean);
  }
}

TEST(StatsReport, HostileNamesComeBackFromJson) {
  const ReportRun run = report_of(kHostileLog);
  std::string error;
  const json_reader::Value value =
      json_reader::read_json(nuvik::stats::json_report(run.report), error);
  ASSERT_EQ(error, "");
  // Equal counts rank by name bytes: "x" before 0x94. Bytes that are no UTF-8 come back as
  // the code points of their values, everything else as it stood.
  const auto& top = value.at("top").items;
  // The name of 200 letters is not listed. The order of the other two needs bytes compared as
  // unsigned: 0x78 comes before 0x94, which as a signed char would be negative and come first.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].at("name").string, "x");
  EXPECT_EQ(top[1].at("name").string, "\xc2\x94\xc3\xbf\"\\\x1b[31m");
}

TEST(StatsReport, TextFitsAnEightyColumnTerminalAndHoldsNoControlByte) {
  for (const std::string& log : {generated_log(9, 2000), kHostileLog, std::string()}) {
    // The temporary run lives until the end of this statement, so the tally is still there while
    // the report is written, and the text is a string of its own.
    const std::string text = nuvik::stats::text_report(report_of(log).report);
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string_view line(text.data() + start, end - start);
      EXPECT_LE(code_points(line), nuvik::stats::kTextColumns) << line;
      for (const char c : line) {
        // The cast keeps the UTF-8 bytes of the bars, all 0x80 or above, from counting as negative
        // and so as control characters where char is signed.
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << line;
      }
      start = end + 1;
    }
    EXPECT_EQ(text.back(), '\n');
  }
}

TEST(StatsReport, TextOfTheHandMadeLog) {
  // The first line holds no header text, so the dates expected below come from the records. The
  // two logons fall on either side of midnight at the turn of the century, a Friday and a
  // Saturday, which gives each its own day, hour, month, node and speed.
  const std::string log =
      "x\nCALLER #1\n" + stats_support::logon_line("ANN", "23:59:59", "12-31-99", "1", "2400") +
      "\nCALLER #2\n" + stats_support::logon_line("BOB", "00:00:00", "01-01-00", "2", "LOCAL") +
      "\n";
  const std::string text = nuvik::stats::text_report(report_of(log).report);
  // A table row: the label in 12 columns, the count in 10, the share in 6, then the bar.
  auto row = [](std::string label, std::string_view count, std::string_view share) {
    label.resize(12, ' ');
    // The count may have at most 10 characters and the share at most 6, or the subtraction would
    // wrap around.
    return "  " + label + " " + std::string(10 - count.size(), ' ') + std::string(count) + " " +
           std::string(6 - share.size(), ' ') + std::string(share) + "  ";
  };
  // Both days and both hours have one logon, and the tie goes to the earlier in the table: Friday
  // before Saturday, hour 0 before 23. A row without a bar has no trailing spaces either, so
  // Sunday's 34 characters are cut to 32. The name column is 30 wide: ANN and 27 spaces.
  for (const std::string& expected : {
           std::string("Logons        2 (1 local)\n"),
           std::string("Bulletin      from 12-31-99 to 01-01-00\n"),
           std::string("Record dates  1999-12-31 to 2000-01-01\n"),
           std::string("Busiest       Friday (1), 00:00-00:59 (1)\n"),
           row("Friday", "1", "50.0%") + nuvik::stats::bar_of(1, 1, 40) + "\n",
           row("Sunday", "0", "0.0%").substr(0, 32) + "\n",
           row("1999-12", "1", "50.0%"),
           row("LOCAL", "1", "50.0%"),
           "    1  ANN" + std::string(27, ' ') + " " + std::string(9, ' ') + "1  ",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

TEST(StatsReport, CsvTables) {
  // The comma in the first name must put that field in quotes in the top table.
  const std::string log =
      "x\nCALLER #1\n" + stats_support::logon_line("DOE, J", "23:59:59", "12-31-99", "1", "2400") +
      "\nCALLER #2\n" + stats_support::logon_line("BOB", "00:00:00", "01-01-00", "2", "LOCAL") +
      "\n";
  const ReportRun run = report_of(log);
  using nuvik::stats::CsvTable;
  // Weekdays without logons are listed with 0, while the node, month and speed tables here list
  // just the values met. Rows end in CR LF. BOB ranks first because equal counts go by name.
  const std::pair<CsvTable, std::string_view> rows[] = {
      {CsvTable::weekday,
       "weekday,logons\r\nSunday,0\r\nMonday,0\r\nTuesday,0\r\nWednesday,0\r\nThursday,0\r\n"
       "Friday,1\r\nSaturday,1\r\n"},
      {CsvTable::node, "node,logons\r\n1,1\r\n2,1\r\n"},
      {CsvTable::month, "month,logons\r\n1999-12,1\r\n2000-01,1\r\n"},
      {CsvTable::speed, "speed,logons\r\n2400,1\r\nLOCAL,1\r\n"},
      {CsvTable::top, "rank,name,logons\r\n1,BOB,1\r\n2,\"DOE, J\",1\r\n"},
  };
  for (const auto& [table, expected] : rows) {
    EXPECT_EQ(nuvik::stats::csv_table(run.report, table), expected);
  }
  const std::string hours = nuvik::stats::csv_table(run.report, CsvTable::hour);
  // The 23 characters are the heading of 13 and two rows of 5, line ends included.
  EXPECT_EQ(hours.substr(0, 23), "hour,logons\r\n0,1\r\n1,0\r\n");
  EXPECT_NE(hours.find("\r\n23,1\r\n"), std::string::npos);
  const std::string cells = nuvik::stats::csv_table(run.report, CsvTable::weekday_hour);
  EXPECT_EQ(cells.substr(0, 13), "weekday,0,1,2");
  // Friday's only logon came at 23:59:59, so its row starts with zeros; the one at midnight
  // belongs to Saturday.
  EXPECT_NE(cells.find("\r\nFriday," + std::string("0,") + "0,"), std::string::npos);
  const std::string summary = nuvik::stats::csv_table(run.report, CsvTable::summary);
  for (const std::string_view row :
       {"total,2\r\n", "local,1\r\n", "from,12-31-99\r\n", "to,01-01-00\r\n",
        "first,1999-12-31\r\n", "last,2000-01-01\r\n", "top_exact,yes\r\n"}) {
    EXPECT_NE(summary.find(row), std::string::npos) << row;
  }
  for (const std::string_view name : nuvik::stats::kCsvTableNames) {
    EXPECT_TRUE(nuvik::stats::csv_table_named(name).has_value()) << name;
  }
  // A name must match in full: weekday is a table, but a longer word that begins with it is not.
  EXPECT_FALSE(nuvik::stats::csv_table_named("weekdays").has_value());
}

}  // namespace
