/*
 * Checks how a log's weekday counts are limited to a range of days, from the option text to the
 * finished tally. Options become a request, a scan fills a day ledger through a listener, and
 * windowed_tally counts the days inside the resolved window. The scan has to come before the
 * resolving, since a window of the last few days ends at the latest day in the ledger. Further
 * tests cut the log into segments, whose ledgers come from a bounded pool, and demand the same
 * ledger as one pass gives.
 */
#include "analysis/date_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/callers_log.h"
#include "analysis/log_scan.h"
#include "platform/text_stream.h"
#include "stats/segment_support.h"

namespace {

using nuvik::ParsedWindow;
using nuvik::WindowProblem;

struct OptionCase {
  // No value means the option wasn't given, which differs from an empty text: days given as an
  // empty text is bad_days, while days left out is no problem.
  std::optional<std::string_view> from, to, days;
  WindowProblem problem;
  std::string_view first_iso;  // of the request's from day ("" for open)
  std::string_view last_iso;
  int days_asked;
};

// The limits are tried from both sides: 36525 days are accepted and 36526 refused, and 0 lies just
// below the range. Year 99 is read as 1999 and 00 as 2000, so 12-31-99 comes before 01-01-00.
const OptionCase kOptionCases[] = {
    {{}, {}, {}, WindowProblem::none, "", "", 0},
    {"01-01-00", "01-31-00", {}, WindowProblem::none, "2000-01-01", "2000-01-31", 0},
    {"12-31-99", {}, {}, WindowProblem::none, "1999-12-31", "", 0},
    {{}, "01-01-00", {}, WindowProblem::none, "", "2000-01-01", 0},
    {"01-01-00", "01-01-00", {}, WindowProblem::none, "2000-01-01", "2000-01-01", 0},
    {{}, {}, "7", WindowProblem::none, "", "", 7},
    {{}, {}, "36525", WindowProblem::none, "", "", 36525},
    {"13-45-99", {}, {}, WindowProblem::bad_from, "", "", 0},
    {{}, "02-30-00", {}, WindowProblem::bad_to, "", "", 0},
    {{}, {}, "0", WindowProblem::bad_days, "", "", 0},
    {{}, {}, "36526", WindowProblem::bad_days, "", "", 0},
    {{}, {}, "-1", WindowProblem::bad_days, "", "", 0},
    {{}, {}, "7d", WindowProblem::bad_days, "", "", 0},
    {{}, {}, "", WindowProblem::bad_days, "", "", 0},
    {"01-02-00", "01-01-00", {}, WindowProblem::from_after_to, "", "", 0},
    {"01-01-00", {}, "7", WindowProblem::days_with_dates, "", "", 0},
};

std::string iso_of(int day) {
  // kNoDay has no calendar date to format and marks an open side, so it becomes the table's empty
  // text.
  if (day == nuvik::kNoDay) return {};
  const auto text = nuvik::iso_date_text(day);
  return {text.data(), text.size()};
}

TEST(DateWindow, OptionValues) {
  for (const OptionCase& row : kOptionCases) {
    SCOPED_TRACE(std::string(row.from.value_or("-")) + " " + std::string(row.to.value_or("-")) +
                 " " + std::string(row.days.value_or("-")));
    // An option not given goes in as a null pointer; the others point into the table's own
    // optionals, which outlive the call.
    const ParsedWindow parsed =
        nuvik::parse_window_options(row.from ? &*row.from : nullptr, row.to ? &*row.to : nullptr,
                                    row.days ? &*row.days : nullptr);
    EXPECT_EQ(parsed.problem, row.problem);
    EXPECT_EQ(iso_of(parsed.request.from_day), row.first_iso);
    EXPECT_EQ(iso_of(parsed.request.to_day), row.last_iso);
    EXPECT_EQ(parsed.request.days, row.days_asked);
    // Refused options leave an inactive request, even where both dates are valid by themselves, as
    // with 01-02-00 to 01-01-00.
    if (row.problem != WindowProblem::none) {
      EXPECT_FALSE(parsed.request.active());
      EXPECT_FALSE(nuvik::window_problem_text(row.problem).empty());
    }
  }
}

// The options as a command line gives them: the last use of each counts, another program's
// options are left alone, and a wrong value is pinned on the option that carried it.
TEST(DateWindow, OptionsOfACommandLine) {
  struct Case {
    std::vector<const char*> arguments;
    WindowProblem problem;
    // The option at fault, or empty where the trouble lies between two options, as with a from day
    // after the to day.
    std::string_view option;
    int days_asked;
  };
  // In --days=x --days=9 the last use counts, so x causes no problem.
  const Case cases[] = {
      {{}, WindowProblem::none, "", 0},
      {{"--days", "7", "--top", "3"}, WindowProblem::none, "", 7},
      {{"--days=x", "--days=9"}, WindowProblem::none, "", 9},
      {{"--from", "13-45-99"}, WindowProblem::bad_from, nuvik::kFromOption, 0},
      {{"--to=02-30-00"}, WindowProblem::bad_to, nuvik::kToOption, 0},
      {{"--days", "0"}, WindowProblem::bad_days, nuvik::kDaysOption, 0},
      {{"--from", "01-02-00", "--to", "01-01-00"}, WindowProblem::from_after_to, "", 0},
      {{"--to", "01-01-00", "--days", "7"}, WindowProblem::days_with_dates, "", 0},
  };
  // --top is listed with a value so that the parser takes the 3 behind it and line.ok() holds.
  // read_window_options then has to pass over it.
  const nuvik::platform::OptionRule rules[] = {{nuvik::kFromOption, true},
                                               {nuvik::kToOption, true},
                                               {nuvik::kDaysOption, true},
                                               {"--top", true}};
  for (const Case& row : cases) {
    std::vector<const char*> argv = {"program"};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    const nuvik::platform::CommandLine line =
        nuvik::platform::parse_command_line(static_cast<int>(argv.size()), argv.data(), rules);
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "no options");
    ASSERT_TRUE(line.ok());
    const ParsedWindow parsed = nuvik::read_window_options(line);
    EXPECT_EQ(parsed.problem, row.problem);
    EXPECT_EQ(parsed.option, row.option);
    EXPECT_EQ(parsed.request.days, row.days_asked);
  }
}

TEST(DateWindow, ResolvedBounds) {
  const int latest = nuvik::day_of_date_text("03-01-00");
  nuvik::WindowRequest days;
  days.days = 3;
  nuvik::DateWindow window = nuvik::resolve_window(days, latest);
  EXPECT_TRUE(window.active);
  EXPECT_EQ(iso_of(window.first_day), "2000-02-28");  // 28, 29 February and 1 March
  EXPECT_EQ(iso_of(window.last_day), "2000-03-01");

  days.days = nuvik::kMaxWindowDays;  // reaches past the calendar's start: it starts there
  window = nuvik::resolve_window(days, latest);
  EXPECT_EQ(window.first_day, 0);

  window = nuvik::resolve_window(days, nuvik::kNoDay);  // no real date to end at: empty
  EXPECT_TRUE(window.active);
  // Empty is expressed as a last day before the first while active stays true, because an inactive
  // window would keep days instead of dropping them.
  EXPECT_LT(window.last_day, window.first_day);
  EXPECT_FALSE(window.keeps(0));

  nuvik::WindowRequest from;
  from.from_day = latest;
  window = nuvik::resolve_window(from, nuvik::kNoDay);
  EXPECT_EQ(window.first_day, latest);
  EXPECT_EQ(window.last_day, nuvik::kCalendarDays - 1);
  // The named days are the dates to print when no record falls inside. With no to day given, the
  // from day serves as both, which is why the row for 06-01-05 below expects it twice.
  EXPECT_EQ(window.named_first, latest);
  EXPECT_EQ(window.named_last, latest);

  EXPECT_FALSE(nuvik::resolve_window({}, latest).active);
  // Without a window even a logon with no real date is kept.
  EXPECT_TRUE(nuvik::resolve_window({}, latest).keeps(nuvik::kNoDay));
}

// local picks the last field, LOCAL or 2400, which decides whether exclude_local leaves the record
// out.
std::string record(std::string_view name, std::string_view date, bool local = false) {
  return "CALLER #1\n" +
         segment_support::logon_line(name, "12:00:00", date, "1", local ? "LOCAL" : "2400") + "\n";
}

// A log around the turn of the century, its records out of order as after a clock reset, with
// a date that is no real day and one logon line outside any record.
const std::string kLog =
    ">>> This callers log was started at 23:00:00 on 12-30-99\n" + record("A", "12-31-99") +
    record("B", "01-01-00") + record("C", "01-01-00", true) + record("D", "12-30-99") +
    record("E", "02-30-00") + "F called at 12:00:00 using Node 2\n" + record("G", "01/02/00");

// whole is the tally without a window, and ledger holds what the same scan recorded by day. The
// ledger is on the heap, so returning a run moves a pointer and not the ledger itself.
struct LedgerRun {
  nuvik::CallerTally whole;
  std::unique_ptr<nuvik::DayLedger> ledger = std::make_unique<nuvik::DayLedger>();
  std::size_t segments_merged = 0;
};

LedgerRun ledger_of(std::string_view log, bool exclude_local,
                    const nuvik::SegmentTuning& tuning = {}) {
  LedgerRun run;
  nuvik::DayLedgerListener listener(*run.ledger);
  run.segments_merged =
      segment_support::scan_text(log, true, exclude_local, run.whole, listener, tuning);
  return run;
}

struct TallyCase {
  std::string_view what;
  nuvik::WindowRequest request;
  bool exclude_local;
  std::array<std::int32_t, nuvik::kWeekdays> counts;  // Monday first
  // Written as the log has it, so G's 01/02/00 keeps its slashes. With no record inside, the
  // window's own bounds appear in the form 06-01-90.
  std::string_view from_date;
  std::string_view to_date;
};

// An empty text stands for an option not given and becomes a null pointer. The problem in the
// result is dropped, so callers must pass valid dates in order: a wrong one would quietly give an
// inactive request.
nuvik::WindowRequest between(std::string_view from, std::string_view to) {
  return nuvik::parse_window_options(from.empty() ? nullptr : &from, to.empty() ? nullptr : &to,
                                     nullptr)
      .request;
}

// Counted back from the ledger's latest day: with G on 01-02-00, last_days(2) covers 01-01-00 and
// 01-02-00 and so takes in B, C and G.
nuvik::WindowRequest last_days(int days) {
  nuvik::WindowRequest request;
  request.days = days;
  return request;
}

// 12-30-99 is a Thursday, 12-31-99 a Friday, 01-01-00 a Saturday, 01-02-00 a Sunday.
const TallyCase kTallyCases[] = {
    {"one day",
     between("01-01-00", "01-01-00"),
     false,
     {0, 0, 0, 0, 0, 2, 0},
     "01-01-00",
     "01-01-00"},
    {"one day, local left out",
     between("01-01-00", "01-01-00"),
     true,
     {0, 0, 0, 0, 0, 1, 0},
     "01-01-00",
     "01-01-00"},
    {"earliest and latest day, not log order",
     between("12-30-99", "01-02-00"),
     false,
     {0, 0, 0, 1, 1, 2, 1},
     "12-30-99",
     "01/02/00"},
    {"open at the end",
     between("12-31-99", ""),
     false,
     {0, 0, 0, 0, 1, 2, 1},
     "12-31-99",
     "01/02/00"},
    {"open at the start",
     between("", "12-31-99"),
     false,
     {0, 0, 0, 1, 1, 0, 0},
     "12-30-99",
     "12-31-99"},
    {"the last two days", last_days(2), false, {0, 0, 0, 0, 0, 2, 1}, "01-01-00", "01/02/00"},
    {"no record inside: the window's bounds",
     between("06-01-90", "06-30-90"),
     false,
     {0, 0, 0, 0, 0, 0, 0},
     "06-01-90",
     "06-30-90"},
    {"no record inside, open at the end",
     between("06-01-05", ""),
     false,
     {0, 0, 0, 0, 0, 0, 0},
     "06-01-05",
     "06-01-05"},
};

TEST(DateWindow, WindowedBulletinTally) {
  for (const TallyCase& row : kTallyCases) {
    SCOPED_TRACE(std::string(row.what));
    // Local logons are left out during the scan, not by the window, so the log is scanned again
    // for each row.
    const LedgerRun run = ledger_of(kLog, row.exclude_local);
    const nuvik::DateWindow window = nuvik::resolve_window(row.request, run.ledger->latest_day);
    const nuvik::CallerTally tally = nuvik::windowed_tally(run.whole, *run.ledger, window);
    EXPECT_EQ(tally.counts, row.counts);
    std::int32_t sum = 0;
    for (const std::int32_t count : tally.counts) sum += count;
    // The total must be that of the days inside, not the 7 of the whole log.
    EXPECT_EQ(tally.total, sum);
    EXPECT_EQ(tally.from_date.view(), row.from_date);
    EXPECT_EQ(tally.to_date.view(), row.to_date);
  }
}

TEST(DateWindow, WithoutAWindowTheTallyStays) {
  const LedgerRun run = ledger_of(kLog, false);
  EXPECT_EQ(run.whole.total, 7);  // F's line and E's unreal date count without a window
  EXPECT_EQ(nuvik::windowed_tally(run.whole, *run.ledger, nuvik::DateWindow{}), run.whole);
}

TEST(DateWindow, EmptyDaysWindowNamesNothing) {
  // The logon line has no date, so the ledger has no latest day and a window of seven days has
  // nothing to end at.
  const LedgerRun run = ledger_of("CALLER #1\nX called at 1 using Node 1\n", false);
  EXPECT_EQ(run.ledger->latest_day, nuvik::kNoDay);
  const nuvik::CallerTally tally = nuvik::windowed_tally(
      run.whole, *run.ledger, nuvik::resolve_window(last_days(7), run.ledger->latest_day));
  EXPECT_EQ(tally.total, 0);
  EXPECT_TRUE(tally.from_date.empty());
  EXPECT_TRUE(tally.to_date.empty());
}

// Segments cut at caller lines, each into a ledger of the pool, merged in log order: the same
// ledger as one pass, so the same windowed tally.
TEST(DateWindow, LedgerSegmentsMergeToOnePass) {
  const LedgerRun one = ledger_of(kLog, false);
  for (const std::size_t every : {1u, 2u, 3u}) {
    SCOPED_TRACE(every);
    auto merged = std::make_unique<nuvik::DayLedger>();
    nuvik::DayLedgerListener listener(*merged);
    segment_support::scan_in_segments(kLog, listener, every);
    EXPECT_EQ(merged->logons, one.ledger->logons);
    EXPECT_EQ(merged->first_length, one.ledger->first_length);
    EXPECT_EQ(merged->first_text, one.ledger->first_text);
    EXPECT_EQ(merged->latest_day, one.ledger->latest_day);
    const nuvik::DateWindow window = nuvik::resolve_window(last_days(3), merged->latest_day);
    // one.whole goes into both calls, so a difference can come from the ledgers alone. The three
    // days up to 01-02-00 take in A, B, C and G.
    EXPECT_EQ(nuvik::windowed_tally(one.whole, *merged, window),
              nuvik::windowed_tally(one.whole, *one.ledger, window));
  }
}

TEST(DateWindow, LedgerPoolIsBoundedAndReused) {
  auto whole = std::make_unique<nuvik::DayLedger>();
  nuvik::DayLedgerListener listener(*whole);
  // Declared after the listener, so the segments still held at the end are destroyed before it.
  std::vector<std::unique_ptr<nuvik::LogonListener>> taken;
  for (std::size_t k = 0; k < nuvik::kLedgerSegments; ++k) {
    taken.push_back(listener.new_segment());
    ASSERT_NE(taken.back(), nullptr);
  }
  // Null is the regular answer once the pool is used up, so whoever asks for a segment has to
  // check for it.
  EXPECT_EQ(listener.new_segment(), nullptr);
  // A segment's ledger goes back to the pool with its listener, merged or not.
  for (const bool merged : {true, false}) {
    SCOPED_TRACE(merged ? "merged" : "dropped");
    // Merging has to come before pop_back, which destroys the segment. That destruction gives the
    // ledger back, and without it the next new_segment would return null.
    if (merged) listener.merge_segment(*taken.back());
    taken.pop_back();
    taken.push_back(listener.new_segment());
    EXPECT_NE(taken.back(), nullptr);
    EXPECT_EQ(listener.new_segment(), nullptr);
  }
  for (const auto& segment : taken) listener.merge_segment(*segment);
}

// The real segmented scan with the ledger listening, against one pass: cut into about ten
// segments it merges them; asked for more segments than the ledger pool holds it reads the log in
// one pass, and gives back the ledgers it took, so that the next scan cuts segments again.
TEST(DateWindow, SegmentedScanKeepsTheLedgerOfOnePass) {
  // Three records a day for 500 days across the turn of the century, every seventh local.
  std::string log = ">>> This callers log was started at 23:00:00 on 06-01-99\n";
  const int first_day = nuvik::day_of_date_text("06-01-99");
  for (int k = 0; k < 1500; ++k) {
    // k / 3 puts three records in a row on the same day: k = 0, 1 and 2 fall on 06-01-99, and k =
    // 1497 to 1499 fall 499 days later.
    log +=
        record("N" + std::to_string(k), nuvik::log_date_text(first_day + k / 3).view(), k % 7 == 0);
  }
  const LedgerRun serial = ledger_of(log, false);
  const nuvik::DateWindow window = nuvik::resolve_window(last_days(90), serial.ledger->latest_day);
  // The last 90 days hold 3 records each, 270 in all. With a tally of 0 the windowed comparisons
  // below would pass without showing anything.
  ASSERT_GT(nuvik::windowed_tally(serial.whole, *serial.ledger, window).total, 0);
  struct Case {
    const char* what;
    // The log's length is divided by this to get the first tuning value, so a larger number asks
    // for shorter segments.
    std::uint64_t segments;
    bool merged;
  };
  const Case cases[] = {
      {"about ten segments", 10, true},
      {"more segments than the pool", 2 * nuvik::kLedgerSegments, false},
      {"about ten segments again", 10, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const LedgerRun cut = ledger_of(log, false, {log.size() / row.segments, 3, 0});
    // The number of merged segments isn't exact, so at least 2 is enough to show that the log was
    // cut, while 0 means it was read in one pass.
    const std::size_t merged = cut.segments_merged;
    if (row.merged) {
      EXPECT_GE(merged, 2u);
    } else {
      EXPECT_EQ(merged, 0u);
    }
    EXPECT_EQ(cut.whole, serial.whole);
    EXPECT_EQ(cut.ledger->logons, serial.ledger->logons);
    EXPECT_EQ(cut.ledger->first_length, serial.ledger->first_length);
    EXPECT_EQ(cut.ledger->first_text, serial.ledger->first_text);
    EXPECT_EQ(cut.ledger->latest_day, serial.ledger->latest_day);
    EXPECT_EQ(nuvik::windowed_tally(cut.whole, *cut.ledger, window),
              nuvik::windowed_tally(serial.whole, *serial.ledger, window));
  }
}

}  // namespace
