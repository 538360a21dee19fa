/*
 * Feeds small callers logs built in memory through scan_log and compares the tally, the dates and
 * the progress row with values worked out by hand. The first line is taken as the header, a caller
 * line opens a record, and the line after it supplies the date under which logons are counted from
 * then on. Each row of the main table is scanned twice, the second time by the exact line reader,
 * and both tallies must agree. The remaining tests push the counts past 16 bits and up to the
 * 32-bit limit, and call the header reader directly.
 */
#include "analysis/callers_log.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "scan_support.h"

namespace {

using Counts = std::array<std::int32_t, 7>;  // by weekday index: Mon Tue Wed Thu Fri Sat Sun

// The first line of a log is spent on the header whatever it holds. Rows that open with this text
// get 03-04-90 as their from date; rows that open with "x\n" find no date there, so the first
// record has to supply it.
const std::string kHeader = ">>> This callers log was started at 12:08:18 on 03-04-90\r\n";
std::string caller(const std::string& number) { return "---- CALLER #" + number + " ----\r\n"; }
// `extra` goes between "baud" and the line end with no blank added, so a caller that wants a
// separate word must bring its own leading blank.
std::string logon(const std::string& date, const std::string& extra = "") {
  return "JOE called at 10:00:00 on " + date + " using Node 1 at 2400 baud" + extra + "\r\n";
}
// The three dates fall on different weekdays, so the index that was raised tells which date a
// logon was counted under: 0 for this one, 1 for kTuesday, 6 for kSunday.
const std::string kMonday = "03-05-90";
const std::string kTuesday = "03-06-90";
const std::string kSunday = "03-11-90";

struct ScanCase {
  const char* name;
  std::string log;
  // Only 'n' among the flags used here leaves local logons out; 'Y' and the zero character both
  // count them.
  char flag;
  // An empty date still has a weekday: month 0 of 2000 is December 1999 and its day 0 is 30
  // November, a Tuesday. A logon counted under no date therefore shows up at index 1 and is not
  // dropped.
  Counts counts;
  std::string from_date;
  // Kept apart from the text because a settled from date may itself be empty. A first record
  // without a readable date gives "" and true, and later records no longer change it; only an
  // empty log gives "" and false.
  bool from_known;
  std::string to_date;
};

// Two rows show the rules at work. Without a header, caller 1 is eaten as the first line, so the
// Monday logon counts on the empty date (index 1); caller 2 then opens a record and its Sunday
// logon counts at index 6. For long lines, "CALLER #1" is 9 characters and 247 more make 256, a
// full piece. Whatever follows is read as the record's second line: the rest of a Sunday logon
// dates the record, while a bare line end leaves it without a date.
std::vector<ScanCase> scan_cases() {
  const std::string local = " LOCAL LOG ON";
  return {
      {"empty log", "", 'Y', {}, "", false, ""},
      {"header only", kHeader, 'Y', {}, "03-04-90", true, ""},
      {"header date cut to 8",
       ">>> This callers log was started at 1 on 03-04-1990 x\n",
       'Y',
       {},
       "03-04-19",
       true,
       ""},
      {"header date at the line end has no line end",
       ">>> This callers log was started at 1 on 01-02\r\n",
       'Y',
       {},
       "01-02",
       true,
       ""},
      {"header markers in either order",
       " on 7/7/77 >>> This callers log was started at \n",
       'Y',
       {},
       "7/7/77 >",
       true,
       ""},
      {"typical records",
       kHeader + caller("1") + logon(kMonday) + "   Logged off\r\n" + caller("2") + logon(kTuesday),
       'Y',
       {1, 1, 0, 0, 0, 0, 0},
       "03-04-90",
       true,
       kTuesday},
      {"no header: the first caller line is lost, its logon counts on the empty date",
       caller("1") + logon(kMonday) + caller("2") + logon(kSunday),
       'Y',
       {0, 1, 0, 0, 0, 0, 1},
       kSunday,
       true,
       kSunday},
      {"a logon line outside a record counts under the last record's date",
       kHeader + caller("1") + logon(kMonday) + logon(kSunday),
       'Y',
       {2, 0, 0, 0, 0, 0, 0},
       "03-04-90",
       true,
       kMonday},
      {"second line without logon markers: empty date, not counted",
       "x\n" + caller("1") + "garbage\r\n" + logon(kMonday) + caller("2") + logon(kTuesday),
       'Y',
       {0, 2, 0, 0, 0, 0, 0},
       "",
       true,
       kTuesday},
      {"two caller lines in a row",
       "x\n" + caller("1") + caller("2") + logon(kMonday),
       'Y',
       {0, 1, 0, 0, 0, 0, 0},
       "",
       true,
       ""},
      {"a caller line last (still logging on) keeps the date of the record before",
       kHeader + caller("1") + logon(kMonday) + caller("2"),
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       "03-04-90",
       true,
       kMonday},
      {"a caller line last before a Ctrl-Z keeps the date of the record before",
       kHeader + caller("1") + logon(kMonday) + caller("2") + "\x1a" + logon(kSunday),
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       "03-04-90",
       true,
       kMonday},
      {"a caller line last after a record without a date leaves the date empty",
       kHeader + caller("1") + logon(kMonday) + caller("2") + "garbage\r\n" + caller("3"),
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       "03-04-90",
       true,
       ""},
      {"a caller line last takes the from date when none is known",
       "x\n" + caller("9"),
       'Y',
       {},
       "",
       true,
       ""},
      {"a caller line that also holds the logon markers is not counted",
       "x\n" + logon(kMonday, " CALLER #5") + logon(kTuesday),
       'Y',
       {0, 1, 0, 0, 0, 0, 0},
       kTuesday,
       true,
       kTuesday},
      {"local logons left out: not counted, but the date is taken",
       "x\n" + caller("1") + logon(kMonday, local) + logon(kTuesday, local) + caller("2") +
           logon(kSunday),
       'n',
       {0, 0, 0, 0, 0, 0, 1},
       kMonday,
       true,
       kSunday},
      {"local logons counted with any other flag",
       "x\n" + caller("1") + logon(kMonday, local),
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       kMonday,
       true,
       kMonday},
      {"local logons counted with no flag at all",
       "x\n" + caller("1") + logon(kMonday, local),
       '\0',
       {1, 0, 0, 0, 0, 0, 0},
       kMonday,
       true,
       kMonday},
      {"a logon line ending inside the date",
       "x\n" + caller("1") + "A called at 10:00:00 on 03-06\r\n" +
           "A called at 10:00:00 on 03-06\r\n",
       'Y',
       {},
       "",
       true,
       ""},  // no " using Node ": neither a date nor a count
      {"the date field is read up to the line end",
       "x\n" + caller("1") + " using Node  called at 10:00:00 on 03-06\r\n",
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       "03-06",
       true,
       "03-06"},  // 3, 6, 0: 6 March 2000, a Monday
      {"a logon line too short for a date gives the empty date",
       "x\n" + caller("1") + " using Node  called at 1\r\n",
       'Y',
       {0, 1, 0, 0, 0, 0, 0},
       "",
       true,
       ""},
      {"letters where the date belongs",
       "x\n" + caller("1") + logon("ab/cd/ef"),
       'Y',
       {0, 1, 0, 0, 0, 0, 0},
       "ab/cd/ef",
       true,
       "ab/cd/ef"},
      {"markers match case and spaces exactly",
       "x\n" + caller("1") + "A Called at 1 using Node 1\r\n" + "caller #2\r\n" +
           "A called at 1 using node 1\r\n",
       'Y',
       {},
       "",
       true,
       ""},
      {"a CR inside a line is dropped",
       "x\n" + std::string("CALL\rER #1\r\n") + logon(kMonday),
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       kMonday,
       true,
       kMonday},
      {"LF-only line ends read the same",
       "x\nCALLER #1\nJOE called at 10:00:00 on 03-05-90 using Node 1\n",
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       kMonday,
       true,
       kMonday},
      {"a Ctrl-Z ends the log",
       "x\n" + caller("1") + logon(kMonday) + "\x1a" + caller("2") + logon(kSunday),
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       kMonday,
       true,
       kMonday},
      {"the last line needs no line end",
       "x\n" + caller("1") + "JOE called at 10:00:00 on 03-05-90 using Node 1",
       'Y',
       {1, 0, 0, 0, 0, 0, 0},
       kMonday,
       true,
       kMonday},
      {"a caller line over 256 characters: its rest is the second line",
       "x\nCALLER #1" + std::string(247, 'x') + logon(kSunday).substr(3) + logon(kMonday),
       'Y',
       {0, 0, 0, 0, 0, 0, 2},
       kSunday,
       true,
       kSunday},
      {"a line of exactly 256 characters leaves its bare line end as the next line",
       "x\nCALLER #1" + std::string(247, 'x') + "\n" + logon(kMonday),
       'Y',
       {0, 1, 0, 0, 0, 0, 0},
       "",
       true,
       ""},
  };
}

TEST(CallersLog, TallyAndDates) {
  for (const ScanCase& row : scan_cases()) {
    SCOPED_TRACE(row.name);
    const auto result = scan_support::scan_log(row.log, row.flag);
    ASSERT_TRUE(result.ok);
    // A failed EXPECT lets the remaining fields and rows run, while the ASSERT above ends the
    // whole test, since a scan that did not succeed leaves nothing worth comparing.
    EXPECT_EQ(result.tally.counts, row.counts);
    std::int32_t sum = 0;
    // Summed from the scanned counts and not from the row, so this checks that the total agrees
    // with its own parts even when a count is wrong.
    for (const std::int32_t count : result.tally.counts) sum += count;
    EXPECT_EQ(result.tally.total, sum);
    EXPECT_EQ(result.tally.from_date.view(), row.from_date);
    EXPECT_EQ(result.tally.from_known, row.from_known);
    EXPECT_EQ(result.tally.to_date.view(), row.to_date);
    // The exact line reader leaves the very same tally, every field of it.
    EXPECT_TRUE(result.tally == scan_support::scan_log(row.log, row.flag, false).tally);
  }
}

struct ProgressCase {
  const char* name;
  std::string log;
  std::string row;  // row 13 from column 1, trailing blanks cut
};

// The row is overwritten in place and not cleared between callers: after "#12345", the shorter
// "#7" replaces two characters and leaves "2345" standing, which gives "#72345".
TEST(CallersLog, ProgressRow) {
  const std::string label = "    Processing Caller ";
  const ProgressCase cases[] = {
      {"empty log: the label and no number", "", "    Processing Caller"},
      {"spaces left out of the number", "x\n    CALLER # 3 413\r\n", label + "#3413"},
      {"a shorter number leaves the tail of a longer one",
       "x\nCALLER #12345\n" + logon(kMonday) + "CALLER #7\n" + logon(kMonday), label + "#72345"},
      {"the second line of a record shows nothing", "x\nCALLER #12\nCALLER #999\n", label + "#12"},
      {"marker at the line end: # alone", "x\nCALLER #\r\n", label + "#"},
      {"tabs and other bytes stay", "x\n** CALLER #3\t15 **\r\n", label + "#3\t15**"},
  };
  for (const ProgressCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::string shown = scan_support::scan_log(row.log).progress_row;
    // Cuts blanks only, so a tab would stay. On a row of nothing but blanks the search gives npos,
    // npos + 1 wraps to 0, and the whole text is erased.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, row.row);
  }
}

// The counts go on past the old 16-bit limit and the total stays their sum.
TEST(CallersLog, CountsBeyond32767) {
  // Without the header, the first logon would be taken as the first line and the count would end
  // at 39999.
  std::string log = kHeader;
  for (int i = 0; i < 40000; ++i) log += logon(kMonday);
  const auto result = scan_support::scan_log(log);
  // Before any caller record the date is empty: every line counts on Tuesday (30 November 1999).
  EXPECT_EQ(result.tally.counts[1], 40000);
  EXPECT_EQ(result.tally.total, 40000);
}

// The counts stop at the largest 32-bit count, whichever reader takes the logons that reach it:
// a tally that starts just below it ends there, its counts still adding up to the total.
TEST(CallersLog, CountsStopAtTheLargest32BitCount) {
  // Each of the 40 records holds one Monday logon, 30 more than the starting tally has room for.
  std::string log = kHeader;
  for (int k = 0; k < 40; ++k) log += caller(std::to_string(k)) + logon(kMonday);
  struct Row {
    const char* reader;
    bool block_scanner;
    nuvik::SegmentTuning tuning;
  };
  const Row rows[] = {
      {"exact", false, {}},
      {"block", true, {}},
      {"segments", true, {97, 3, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reader);
    nuvik::CallerTally start;
    // Leaves room for exactly ten logons. The total starts equal to this single count, so both
    // reach the limit on the same logon and their sum still holds afterwards.
    start.counts[0] = INT32_MAX - 10;  // Mondays, as every logon of the log
    start.total = start.counts[0];
    const auto result =
        scan_support::scan_log(log, 'Y', row.block_scanner, nullptr, true, row.tuning, start);
    EXPECT_EQ(result.tally.total, INT32_MAX);
    EXPECT_EQ(result.tally.counts[0], INT32_MAX);
    // The segments below the limit are merged; the one that would pass it is read in order.
    if (row.tuning.segment_bytes != 0) {
      // A lower bound is enough: it shows that the limit was reached after real merging, and not
      // by a scan that fell back to reading everything in order.
      EXPECT_GE(result.segments_merged, 2u);
    }
  }
}

// An empty line leaves the from date open for a later record. A line with both header markers
// settles it even though nothing follows " on ", so the flag turns true while the text stays
// empty.
TEST(CallersLog, HeaderOfAnEmptyLineTakesNothing) {
  nuvik::CallerTally tally;
  nuvik::read_log_header("", tally);
  EXPECT_FALSE(tally.from_known);
  nuvik::read_log_header(">>> This callers log was started at 12:00 on \n", tally);
  EXPECT_TRUE(tally.from_known);
  EXPECT_EQ(tally.from_date.view(), "");
}

}  // namespace
