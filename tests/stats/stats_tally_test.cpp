/*
 * Checks how a logon line is split into fields, how logons add up in the statistics tally, and how
 * names are held and ranked. Table-driven cases turn a line into an event for the field reader, or
 * run a log in memory through a scan whose listener fills a tally, and then compare the rows drawn
 * from that tally with expected ones. The same logs are also scanned in segments and merged, which
 * must give the report of a single pass. The name table is tested directly as well, split into
 * parts, filled to its limit and sharing one budget of room. A hand-made log of five records is
 * the shared input, so changing a record changes the expected rows of several tests.
 */
#include "stats/stats_tally.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "analysis/log_scan.h"
#include "analysis/record_rules.h"
#include "stats/stats_rows.h"
#include "stats/stats_text.h"
#include "stats_support.h"

namespace nuvik::stats {

// A failed comparison shows the fields, not the record's bytes.
void PrintTo(const LogonFields& fields, std::ostream* out) {
  *out << "{name \"" << fields.name << "\", hour " << fields.hour << ", node " << fields.node
       << ", local " << fields.local << ", speed " << fields.speed << "}";
}

}  // namespace nuvik::stats

namespace {

using nuvik::stats::KeyedCount;
using nuvik::stats::LogonFields;
using stats_support::logon_line;

// One line and the fields it must give. The row owns its text, so whatever the event refers to
// stays alive through the comparison.
struct FieldsCase {
  std::string_view what;
  std::string line;
  // In the order name, hour, node, local, speed. A local logon expects speed -1 even where the
  // line names one: "at 300 baud LOCAL LOG ON" gives local true and speed -1.
  LogonFields expected;
};

// A field that is not there, not digits or out of range reads as -1 (the "?" bucket).
const FieldsCase kFieldCases[] = {
    {"a plain line",
     logon_line("ANN LEE", "23:59:59", "12-31-99", "3", "28800"),
     {"ANN LEE", 23, 3, false, 28800}},
    {"a local logon",
     logon_line("SYSOP", "00:00:00", "01-01-00", "0", "LOCAL"),
     {"SYSOP", 0, 0, true, -1}},
    {"hour 24", logon_line("A", "24:00:00", "01-01-00", "1", "2400"), {"A", -1, 1, false, 2400}},
    {"a one-digit hour",
     logon_line("A", "7:15:00", "01-01-00", "1", "2400"),
     {"A", -1, 1, false, 2400}},
    {"node of five digits",
     logon_line("A", "10:00:00", "01-01-00", "12345", "2400"),
     {"A", 10, -1, false, 2400}},
    {"node 9999, the largest",
     logon_line("A", "10:00:00", "01-01-00", "9999", "2400"),
     {"A", 10, 9999, false, 2400}},
    {"node 0007",
     logon_line("A", "10:00:00", "01-01-00", "0007", "2400"),
     {"A", 10, 7, false, 2400}},
    {"node not digits",
     logon_line("A", "10:00:00", "01-01-00", "X", "2400"),
     {"A", 10, -1, false, 2400}},
    {"speed without baud",
     "A called at 10:00:00 on 01-01-00 using Node 1 at 28800bps",
     {"A", 10, 1, false, -1}},
    {"speed not digits",
     logon_line("A", "10:00:00", "01-01-00", "1", "fast"),
     {"A", 10, 1, false, -1}},
    {"speed of ten digits",
     logon_line("A", "10:00:00", "01-01-00", "1", "1234567890"),
     {"A", 10, 1, false, -1}},
    {"speed further on",
     "A called at 10:00:00 on 01-01-00 using Node 1, at 2400 baud",
     {"A", 10, 1, false, 2400}},
    {"no speed at all", "A called at 10:00:00 on 01-01-00 using Node 1", {"A", 10, 1, false, -1}},
    {"line cut in the hour", "A called at 1", {"A", -1, -1, false, -1}},
    {"empty name", logon_line("", "10:00:00", "01-01-00", "1", "2400"), {"", 10, 1, false, 2400}},
    {"the name as it stands",
     logon_line("  Ann  ", "10:00:00", "01-01-00", "1", "2400"),
     {"  Ann  ", 10, 1, false, 2400}},
    {"the first called at",
     "A called at 09:00:00 called at 10:00:00 using Node 1 at 300 baud",
     {"A", 9, 1, false, 300}},
    {"using Node before called at",
     "X using Node 4 Y called at 11:00:00 using Node 5",
     {"X using Node 4 Y", 11, 4, false, -1}},
    {"LOCAL in the name",
     "BOB LOCAL LOG ON called at 11:00:00 on 01-01-00 using Node 5 at 300 baud",
     {"BOB LOCAL LOG ON", 11, 5, true, -1}},
    {"LOCAL sharing the blank of called at",
     "A called at LOCAL LOG ON using Node 2",
     {"A", -1, 2, true, -1}},
    {"LOCAL elsewhere after the speed",
     "A called at 10:00:00 on 01-01-00 using Node 1 at 300 baud LOCAL LOG ON",
     {"A", 10, 1, true, -1}},
    {"an L that is no LOCAL",
     "A called at 10:00:00 on 01-01-00 using Node 1 at 300 baud L",
     {"A", 10, 1, false, 300}},
    {"lower-case letters in the name",
     "cucu called at 10:00:00 on 01-01-00 using Node 1 at 300 baud",
     {"cucu", 10, 1, false, 300}},
    {"no called at", "just using Node 1", {"just using Node 1", -1, -1, false, -1}},
};

// The line as the scan hands it over: with where its first markers stand.
nuvik::LogonEvent event_of(std::string_view line) {
  // Only the three members set here matter to the cases; the rest of the event keeps its defaults.
  nuvik::LogonEvent event;
  event.line = line;
  // A marker that is missing leaves npos here, which the reader has to cope with: "just using Node
  // 1" must come back whole as the name, with hour and node -1.
  event.called_at = line.find(nuvik::rules::kCalledAtMarker);
  // Searched from the start of the line, not from the "called at" found above. In "X using Node 4
  // Y called at 11:00:00 using Node 5" the node is therefore 4, while the name still runs up to
  // "called at".
  event.using_node_at = line.find(nuvik::rules::kUsingNodeMarker);
  return event;
}

TEST(LogonFields, ReadFromTheLineAsItStands) {
  for (const FieldsCase& row : kFieldCases) {
    SCOPED_TRACE(std::string(row.what));
    // A mismatch is printed through PrintTo above, and the loop goes on, so one run shows all the
    // failing rows under their names.
    EXPECT_EQ(nuvik::stats::read_logon_fields(event_of(row.line)), row.expected);
  }
}

// Five records around the turn of the century, garbage among them.
const std::string kHandLog =
    ">>> This callers log was started at 23:00:00 on 12-31-99\n"
    "CALLER #1\n" +
    logon_line("ANN", "23:59:59", "12-31-99", "1", "2400") +
    "\n"
    "CALLER #2\n" +
    logon_line("BOB", "00:00:00", "01-01-00", "2", "9600") +
    "\n"
    "CALLER #3\n" +
    logon_line("ANN", "07:15:00", "01-01-00", "1", "LOCAL") +
    "\n"
    "CALLER #4\n" +
    logon_line("CY", "25:00:00", "02-30-00", "X", "fast") +
    "\n"
    "CALLER #5\n"
    "ANN called at 12:00:00 on 03-01-00 using Node 12345 at 28800bps\n";

// One scan of kHandLog and the tables it must leave. Apart from the weekdays and hours, which are
// reduced to those with logons, the rows are compared as the row functions return them, order
// included.
struct TallyCase {
  std::string_view what;
  // A request rather than a resolved window, because "the last N days" only becomes fixed dates
  // once the latest day is known.
  nuvik::WindowRequest window;
  bool exclude_local = false;
  std::int64_t total;
  std::int64_t local;
  std::vector<KeyedCount> weekday;  // days with logons only
  // Pairs of hour and logons, in rising order. Logons whose hour cannot be read are not here but
  // in hour_unknown.
  std::vector<std::pair<int, std::int64_t>> hours;
  std::int64_t hour_unknown;
  std::vector<KeyedCount> nodes;
  std::vector<KeyedCount> months;
  // Numbers first, then LOCAL, then "?". The LOCAL row is expected even at 0, unlike the other
  // rows, which appear only when they have logons.
  std::vector<KeyedCount> speeds;
  std::vector<nuvik::stats::RankedCaller> top;
  std::string_view first;  // ISO, "" for none
  std::string_view last;
};

// Builds the request through the option parser, so two-digit years follow its rule: "12-31-79" is
// the end of 2079 and lies after "12-31-99".
nuvik::WindowRequest from_to(std::string_view from, std::string_view to) {
  const nuvik::ParsedWindow parsed = nuvik::parse_window_options(&from, &to, nullptr);
  // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a function
  // that returns one.
  EXPECT_EQ(parsed.problem, nuvik::WindowProblem::none);
  return parsed.request;
}

// Sets the count directly, without going through the option texts. The days are counted back from
// the latest day given to resolve_window, that day included.
nuvik::WindowRequest last_days(int days) {
  nuvik::WindowRequest request;
  request.days = days;
  return request;
}

// Built when the test calls it, so the check inside from_to runs within a running test and is
// reported there.
std::vector<TallyCase> tally_cases() {
  // CY's date, 02-30-00, is no real day. Without a window the record still counts: its weekday
  // runs on to 1 March 2000, making Wednesday 2, and its month is "?". With a window it drops out,
  // so "the last day of 1999 on" has 4 logons and not 5. For the 62 days, counting back from
  // 03-01-00 takes 1 day of March, 29 of February and 31 of January, 61 in all, and 12-31-99 is
  // the next.
  return {
      {"no window",
       {},
       false,
       5,
       1,
       {{"Wednesday", 2}, {"Friday", 1}, {"Saturday", 2}},
       {{0, 1}, {7, 1}, {12, 1}, {23, 1}},
       1,
       {{"1", 2}, {"2", 1}, {"?", 2}},
       {{"1999-12", 1}, {"2000-01", 2}, {"2000-03", 1}, {"?", 1}},
       {{"2400", 1}, {"9600", 1}, {"LOCAL", 1}, {"?", 2}},
       {{"ANN", 3}, {"BOB", 1}, {"CY", 1}},
       "1999-12-31",
       "2000-03-01"},
      {"local logons left out",
       {},
       true,
       4,
       0,
       {{"Wednesday", 2}, {"Friday", 1}, {"Saturday", 1}},
       {{0, 1}, {12, 1}, {23, 1}},
       1,
       {{"1", 1}, {"2", 1}, {"?", 2}},
       {{"1999-12", 1}, {"2000-01", 1}, {"2000-03", 1}, {"?", 1}},
       {{"2400", 1}, {"9600", 1}, {"LOCAL", 0}, {"?", 2}},
       {{"ANN", 2}, {"BOB", 1}, {"CY", 1}},
       "1999-12-31",
       "2000-03-01"},
      {"the first day of 2000",
       from_to("01-01-00", "01-01-00"),
       false,
       2,
       1,
       {{"Saturday", 2}},
       {{0, 1}, {7, 1}},
       0,
       {{"1", 1}, {"2", 1}},
       {{"2000-01", 2}},
       {{"9600", 1}, {"LOCAL", 1}},
       {{"ANN", 1}, {"BOB", 1}},
       "2000-01-01",
       "2000-01-01"},
      {"the last day of 1999 on",
       from_to("12-31-99", "12-31-79"),
       false,
       4,
       1,
       {{"Wednesday", 1}, {"Friday", 1}, {"Saturday", 2}},
       {{0, 1}, {7, 1}, {12, 1}, {23, 1}},
       0,
       {{"1", 2}, {"2", 1}, {"?", 1}},
       {{"1999-12", 1}, {"2000-01", 2}, {"2000-03", 1}},
       {{"2400", 1}, {"9600", 1}, {"LOCAL", 1}, {"?", 1}},
       {{"ANN", 3}, {"BOB", 1}},
       "1999-12-31",
       "2000-03-01"},
      {"the last day of the log",
       last_days(1),
       false,
       1,
       0,
       {{"Wednesday", 1}},
       {{12, 1}},
       0,
       {{"?", 1}},
       {{"2000-03", 1}},
       {{"LOCAL", 0}, {"?", 1}},
       {{"ANN", 1}},
       "2000-03-01",
       "2000-03-01"},
      {"the last 62 days: 12-31-99 is the 62nd",
       last_days(62),
       false,
       4,
       1,
       {{"Wednesday", 1}, {"Friday", 1}, {"Saturday", 2}},
       {{0, 1}, {7, 1}, {12, 1}, {23, 1}},
       0,
       {{"1", 2}, {"2", 1}, {"?", 1}},
       {{"1999-12", 1}, {"2000-01", 2}, {"2000-03", 1}},
       {{"2400", 1}, {"9600", 1}, {"LOCAL", 1}, {"?", 1}},
       {{"ANN", 3}, {"BOB", 1}},
       "1999-12-31",
       "2000-03-01"},
      {"a window before the log",
       from_to("01-01-80", "12-30-99"),
       false,
       0,
       0,
       {},
       {},
       0,
       {},
       {},
       {{"LOCAL", 0}},
       {},
       "",
       ""},
  };
}

// Drops the weekdays without logons, so that a case need not spell out zero rows.
std::vector<KeyedCount> days_with_logons(const nuvik::stats::StatsTally& tally) {
  std::vector<KeyedCount> rows;
  for (const KeyedCount& row : nuvik::stats::weekday_rows(tally)) {
    if (row.logons != 0) rows.push_back(row);
  }
  return rows;
}

TEST(StatsTally, HandMadeLogAsTables) {
  for (const TallyCase& row : tally_cases()) {
    SCOPED_TRACE(std::string(row.what));
    // The latest real date in kHandLog, given by hand. It must follow the log: a later record
    // added there would make the "last days" rows count from the wrong day.
    int latest = nuvik::day_of_date_text("03-01-00");
    const nuvik::DateWindow window = nuvik::resolve_window(row.window, latest);
    const auto scan = stats_support::scan_stats(kHandLog, window, row.exclude_local);
    // Refers into the tally that scan owns, so scan has to stay a named variable for the rest of
    // the loop body.
    const nuvik::stats::StatsTally& tally = *scan.tally;
    EXPECT_EQ(tally.total, row.total);
    EXPECT_EQ(tally.local, row.local);
    EXPECT_EQ(days_with_logons(tally), row.weekday);
    // Turns the array of hours into the short pairs of the case, skipping zeros.
    std::vector<std::pair<int, std::int64_t>> hours;
    for (std::size_t hour = 0; hour < nuvik::stats::kHours; ++hour) {
      if (tally.hour[hour] != 0) hours.emplace_back(static_cast<int>(hour), tally.hour[hour]);
    }
    EXPECT_EQ(hours, row.hours);
    EXPECT_EQ(tally.hour_unknown, row.hour_unknown);
    EXPECT_EQ(nuvik::stats::node_rows(tally), row.nodes);
    EXPECT_EQ(nuvik::stats::month_rows(tally), row.months);
    EXPECT_EQ(nuvik::stats::speed_rows(tally), row.speeds);
    std::vector<nuvik::stats::RankedCaller> top;
    // The limit of 10 is above the three names of the log, so the full ranking is compared, ties
    // included: BOB and CY have 1 logon each and stand in name order.
    for (const auto& caller : nuvik::stats::top_callers(tally.names, 10)) {
      top.push_back({std::string(caller.name), caller.logons});
    }
    EXPECT_EQ(top, row.top);
    // A tally that counted nothing must give an empty text here, as in the window that ends on
    // 12-30-99, one day before the first record.
    EXPECT_EQ(nuvik::stats::iso_day(tally.first_day), row.first);
    EXPECT_EQ(nuvik::stats::iso_day(tally.last_day), row.last);
  }
}

// Every table adds up to the total: the report's sums hold on any log.
void expect_sums(const nuvik::stats::StatsTally& tally) {
  // Unknown values are part of the sums, or they would fall short. On kHandLog the hours give 4
  // known and 1 unknown, the nodes 2 + 1 + 2 and the months 1 + 2 + 1 + 1, each 5.
  const stats_support::TableSums sums = stats_support::table_sums(tally);
  EXPECT_EQ(sums.weekdays, tally.total);
  EXPECT_EQ(sums.hours, tally.total);
  EXPECT_EQ(sums.weekday_hours, tally.total);
  EXPECT_EQ(sums.nodes, tally.total);
  EXPECT_EQ(sums.months, tally.total);
  EXPECT_EQ(sums.speeds, tally.total);
  EXPECT_EQ(sums.names, tally.total);
}

using stats_support::generated_log;

TEST(StatsTally, TablesAddUpToTheTotal) {
  // The temporary scan, and with it the tally, lives until the end of the full expression, so the
  // reference holds throughout the call.
  expect_sums(*stats_support::scan_stats(kHandLog).tally);
  expect_sums(*stats_support::scan_stats(generated_log(3, 3000)).tally);
  // A record with no time, date, node number or speed, followed by the DOS end-of-file byte.
  expect_sums(*stats_support::scan_stats("CALLER #1\nX called at using Node\n\x1a").tally);
}

// The weekday counts are the bulletins' own, from the same pass.
TEST(StatsTally, WeekdaysAreTheBulletinCounts) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    for (const bool exclude_local : {false, true}) {
      // No window is given, because scan_stats applies one to the statistics tally alone and the
      // two counts could then differ.
      const auto scan = stats_support::scan_stats(generated_log(seed, 2000), {}, exclude_local);
      // Stops the test on an empty scan, where the comparisons below would hold as 0 == 0.
      ASSERT_GT(scan.bulletin.total, 0);
      EXPECT_EQ(scan.tally->total, scan.bulletin.total);
      // Both arrays are indexed by the same weekday number, so they can be compared place by
      // place.
      for (std::size_t day = 0; day < nuvik::kWeekdays; ++day) {
        EXPECT_EQ(scan.tally->weekday[day], scan.bulletin.counts[day]);
      }
    }
  }
}

// A scan in segments cut at caller lines, each into a context of its own, merged in log order,
// gives what one pass gives: the whole report, every table and the window's title dates.
TEST(StatsTally, SegmentsMergedEqualOnePass) {
  const std::string generated = generated_log(5, 1500);
  struct Row {
    std::string_view what;
    // Points at a string that must outlive the rows: kHandLog or the local generated log.
    const std::string* log;
    nuvik::DateWindow window;
  };
  // Filled in by hand instead of through resolve_window, so the day numbers and the named days
  // must be set together. This one covers a single day, on which kHandLog has two logons.
  nuvik::DateWindow window;
  window.active = true;
  window.first_day = nuvik::day_of_date_text("01-01-00");
  window.last_day = nuvik::day_of_date_text("01-01-00");
  window.named_first = window.first_day;
  window.named_last = window.last_day;
  // Spans the whole calendar, from day 0 to its last day, while the named days copied from above
  // stay at 01-01-00.
  nuvik::DateWindow wide = window;
  wide.first_day = 0;
  wide.last_day = nuvik::kCalendarDays - 1;
  const Row rows[] = {{"hand-made", &kHandLog, {}},
                      {"hand-made, a window", &kHandLog, window},
                      {"generated", &generated, {}},
                      {"generated, a window", &generated, wide}};
  for (const Row& row : rows) {
    // Small steps give many segments and merges, large ones few.
    for (const std::size_t every : {1u, 2u, 7u, 100u}) {
      SCOPED_TRACE(std::string(row.what) + ", a segment every " + std::to_string(every));
      const auto whole = stats_support::scan_stats(*row.log, row.window);
      const auto parts = stats_support::scan_stats_in_segments(*row.log, every, row.window);
      nuvik::CallerTally whole_titles;
      nuvik::CallerTally part_titles;
      // The earliest and latest record are not compared directly. They reach the comparison
      // through the title dates, so a merge that lost one can show up in the report.
      nuvik::window_title_dates(row.window, whole.tally->earliest_record,
                                whole.tally->latest_record, whole_titles);
      nuvik::window_title_dates(row.window, parts.tally->earliest_record,
                                parts.tally->latest_record, part_titles);
      // Comparing the report text covers the tables, the top list and the dates at once.
      EXPECT_EQ(stats_support::json_of(*parts.tally, part_titles),
                stats_support::json_of(*whole.tally, whole_titles));
      // Guards against two empty reports passing as equal.
      EXPECT_GT(whole.tally->total, 0);
    }
  }
}

TEST(NameTable, PartsTakeEachNameOnce) {
  nuvik::stats::NameTable all;
  std::vector<nuvik::stats::NameTable> parts(3);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // Both values are set before any name is added, since they decide which names a part takes.
    parts[k].parts = 3;
    parts[k].residue = k;
  }
  // 500 logons over 97 names: 500 = 5 * 97 + 15, so "CALLER 0" to "CALLER 14" have 6 logons and
  // the others 5. The first five places are all ties at 6, settled by name as text: 0, 1, 10, 11,
  // 12.
  for (int n = 0; n < 500; ++n) {
    const std::string name = "CALLER " + std::to_string(n % 97);
    nuvik::stats::add_name(all, name, 1);
    // Every part is offered every name and has to turn away those that belong to another part.
    for (auto& part : parts) nuvik::stats::add_name(part, name, 1);
  }
  std::size_t used = 0;
  for (const auto& part : parts) {
    used += part.used;
    EXPECT_GT(part.used, 0u);
  }
  EXPECT_EQ(all.used, 97u);
  // A name taken by two parts would push the sum above 97, and one taken by none would leave it
  // short.
  EXPECT_EQ(used, all.used);
  std::vector<nuvik::stats::TopCaller> merged;
  for (const auto& part : parts) {
    // Five from each part are enough: a name is in one part only, so a caller among the first five
    // overall is also among the first five of its part.
    for (const auto& caller : nuvik::stats::top_callers(part, 5)) merged.push_back(caller);
  }
  const auto top = nuvik::stats::merge_top_lists(merged, 5);
  const auto expected = nuvik::stats::top_callers(all, 5);
  // The loop below indexes both lists, so a difference in length has to end the test.
  ASSERT_EQ(top.size(), expected.size());
  for (std::size_t k = 0; k < top.size(); ++k) {
    EXPECT_EQ(top[k].name, expected[k].name);
    EXPECT_EQ(top[k].logons, expected[k].logons);
  }
}

TEST(NameTable, StopsTakingNamesWhenFull) {
  nuvik::stats::NameTable table;
  // Fills the table exactly to its limit, which must not yet count as overflow; only a new name
  // beyond it does.
  for (std::size_t n = 0; n < nuvik::stats::kMaxNames; ++n) {
    nuvik::stats::add_name(table, std::to_string(n), 1);
  }
  EXPECT_FALSE(table.overflowed);
  nuvik::stats::add_name(table, "0", 1);  // a name it holds still counts
  EXPECT_FALSE(table.overflowed);
  nuvik::stats::add_name(table, "one more", 1);
  EXPECT_TRUE(table.overflowed);
  EXPECT_EQ(table.used, nuvik::stats::kMaxNames);
  // The name "0" was counted twice and the others once, so it leads. This shows that the full
  // table still counted it.
  EXPECT_EQ(nuvik::stats::top_callers(table, 1).front().logons, 2);
}

// Segments of one pass share one table's room for names: two that together meet more names
// than a table holds run out, the one that found no more room first.
TEST(NameTable, SegmentsShareOneTablesRoom) {
  // Declared before the tables that share it, so it is destroyed after them.
  nuvik::stats::NameBudget budget;
  nuvik::stats::NameTable first;
  nuvik::stats::NameTable second;
  nuvik::stats::share_budget(first, budget);
  nuvik::stats::share_budget(second, budget);
  // Leaves room for 2000 names. The sum on the left avoids a subtraction that could wrap in
  // unsigned arithmetic.
  for (std::size_t n = 0; n + 2000 < nuvik::stats::kMaxNames; ++n) {
    nuvik::stats::add_name(first, std::to_string(n), 1);
  }
  // These names are in the first table too, yet they use up shared room again, which leaves 1000.
  for (std::size_t n = 0; n < 1000; ++n) nuvik::stats::add_name(second, std::to_string(n), 1);
  EXPECT_FALSE(first.overflowed);
  EXPECT_FALSE(second.overflowed);
  // 2000 names new to this table against room for at most 1000, so it must run out partway.
  for (std::size_t n = 1000; n < 3000; ++n) nuvik::stats::add_name(second, std::to_string(n), 1);
  // The first table asked for nothing more, so the shortage does not mark it.
  EXPECT_FALSE(first.overflowed);
  EXPECT_TRUE(second.overflowed);
  EXPECT_TRUE(second.full);
  EXPECT_LE(first.used + second.used, nuvik::stats::kMaxNames);
}

// The segments' contexts all taken before any is scanned and merged, as the parallel scan takes
// them: the same callers met in every segment fill the shared room once in each. The pass then
// overflows without its own table being full, which a pass on one thread would not.
TEST(StatsTally, SegmentsMeetingTheSameCallers) {
  struct Row {
    std::size_t callers;  // each segment meets every one of them once
    bool overflowed;
  };
  // The eight segments ask for 480,000 places in the first row and 560,000 in the second, and the
  // limit has to fall between them. A change to kMaxNames can call for other numbers here.
  constexpr std::size_t kSegments = 8;
  const Row rows[] = {{60'000, false}, {70'000, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.callers);
    std::string part;
    for (std::size_t n = 0; n < row.callers; ++n) {
      part += "CALLER #1\nN" + std::to_string(n) + " called at 12 using Node 1\n";
    }
    const auto whole = nuvik::stats::new_stats_tally({});
    nuvik::stats::StatsListener listener(*whole);
    std::vector<std::unique_ptr<nuvik::LogonListener>> segments;
    // Taking all the contexts first is the point of the test: none of them can start from what an
    // earlier merge has already put into the whole.
    for (std::size_t k = 0; k < kSegments; ++k) segments.push_back(listener.new_segment());
    for (const auto& segment : segments) {
      nuvik::CallerTally ignored;
      stats_support::scan_text(part, false, false, ignored, *segment);
    }
    // The overflow of a segment has to carry over to the whole, although the whole's own table
    // holds at most 70,000 names and is not full.
    for (const auto& segment : segments) listener.merge_segment(*segment);
    EXPECT_EQ(whole->names.overflowed, row.overflowed);
    EXPECT_FALSE(whole->names.full);
    // Logons are counted in full even when names were turned away. The cast avoids comparing
    // signed with unsigned.
    EXPECT_EQ(whole->total, static_cast<std::int64_t>(kSegments * row.callers));

    std::string log = "header\n";
    for (std::size_t k = 0; k < kSegments; ++k) log += part;
    // The same records in one pass meet each name again in the same table, so 70,000 callers take
    // 70,000 places and nothing overflows.
    const auto one_pass = stats_support::scan_stats(log, {}, false, {0, 1, 0});  // one thread
    EXPECT_FALSE(one_pass.tally->names.overflowed);
    EXPECT_EQ(one_pass.tally->names.used, row.callers);
    // The number of names is checked only where there was room for all: 8 times 60,000 must merge
    // into 60,000. After an overflow it is left open.
    if (!row.overflowed) {
      EXPECT_EQ(whole->names.used, row.callers);
    }
  }
}

TEST(NameTable, TiesRankByName) {
  nuvik::stats::NameTable table;
  // B and C come to 2 logons, A and D to 1. With three places, the tie between A and D decides who
  // is left out, and A goes first.
  for (const char* name : {"B", "C", "A", "C", "B", "D"}) nuvik::stats::add_name(table, name, 1);
  const auto top = nuvik::stats::top_callers(table, 3);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].name, "B");
  EXPECT_EQ(top[1].name, "C");
  EXPECT_EQ(top[2].name, "A");
}

}  // namespace
