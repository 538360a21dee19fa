// The bulletins' date window: nuvik --days N, --from and --to count only the logons whose record
// date falls inside, in all three bulletins, with the window's first and last record dates in
// the title; local logons follow settings line 6; a bad value is a usage error.
#include <gtest/gtest.h>

#include "e2e/bulletin_reading.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

constexpr std::string_view kUsageHint = " (see nuvik --help)\n";

// `count` records on `date`, every third one local.
std::string records(std::string_view date, int count, bool with_local = false) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    const bool local = with_local && k % 3 == 0;
    text += "CALLER #" + std::to_string(k) + "\n";
    text += "SAM called at 23:59:59 on " + std::string(date) + " using Node 1" +
            (local ? " LOCAL LOG ON\n" : " at 2400 baud\n");
  }
  return text;
}

// The turn of the century: 06-15-90 a Friday, 12-31-99 a Friday, 01-01-00 a Saturday,
// 01-02-00 a Sunday; a date that is no real day; the log's last record is not its latest day.
const std::string kLog = ">>> This callers log was started at 00:00:00 on 06-15-90\n" +
                         records("06-15-90", 30) + records("12-31-99", 10) +
                         records("01-01-00", 21, true) + records("02-30-00", 40) +
                         records("01/02/00", 10) + records("12-31-99", 5);

struct WindowCase {
  const char* name;
  std::vector<std::string> options;
  char local_flag;
  std::string_view from_date, to_date;
  std::int64_t total;
  std::array<int, 7> cells;  // Sunday first
};

const WindowCase kCases[] = {
    {"no window", {}, 'Y', "06-15-90", "12-31-99", 116, {1, 0, 0, 4, 0, 4, 2}},
    {"one day",
     {"--from", "01-01-00", "--to", "01-01-00"},
     'Y',
     "01-01-00",
     "01-01-00",
     21,
     {0, 0, 0, 0, 0, 0, 2}},
    {"one day, local left out",
     {"--from", "01-01-00", "--to", "01-01-00"},
     'N',
     "01-01-00",
     "01-01-00",
     14,
     {0, 0, 0, 0, 0, 0, 1}},
    {"around the turn",
     {"--from=12-31-99", "--to=01-02-00"},
     'Y',
     "12-31-99",
     "01/02/00",
     46,
     {1, 0, 0, 0, 0, 1, 2}},
    {"the last two days", {"--days", "2"}, 'Y', "01-01-00", "01/02/00", 31, {1, 0, 0, 0, 0, 0, 2}},
    {"the last day", {"--days=1"}, 'Y', "01/02/00", "01/02/00", 10, {1, 0, 0, 0, 0, 0, 0}},
    {"open at the end",
     {"--from", "01-01-00"},
     'Y',
     "01-01-00",
     "01/02/00",
     31,
     {1, 0, 0, 0, 0, 0, 2}},
    {"open at the start",
     {"--to", "12-31-99"},
     'Y',
     "06-15-90",
     "12-31-99",
     45,
     {0, 0, 0, 0, 0, 4, 0}},
    {"nothing inside: the window's own bounds",
     {"--from", "07-01-95", "--to", "07-31-95"},
     'Y',
     "07-01-95",
     "07-31-95",
     0,
     {0, 0, 0, 0, 0, 0, 0}},
};

TEST(BulletinWindow, CountsAndTitlesOfAllThreeBulletins) {
  for (const WindowCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDir dir("window");
    write_file(dir.path / kLogName, kLog);
    std::string settings = settings_text(kLogName, "DOW.ANS", "DOW.ASC", "DOW.RIP");
    settings.replace(settings.rfind('Y'), 1, 1, row.local_flag);
    write_file(dir.path / "NUVIK.CFG", settings);
    const RunResult run = run_detached(dir.path, row.options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const BulletinTitles plain = read_plain_bulletin(read_file(dir.path / "DOW.ASC"));
    ASSERT_TRUE(plain.found);
    EXPECT_EQ(plain.from_date, row.from_date);
    EXPECT_EQ(plain.to_date, row.to_date);
    EXPECT_EQ(plain.total, row.total);
    EXPECT_EQ(plain.bar_cells, row.cells);
    // The ANSI and RIP bulletins name the same window and total.
    const std::string title =
        "from " + std::string(row.from_date) + " to " + std::string(row.to_date);
    const std::string total = std::to_string(row.total) + " Total Callers to ";
    for (const char* name : {"DOW.ANS", "DOW.RIP"}) {
      SCOPED_TRACE(name);
      const std::string bulletin = read_file(dir.path / name);
      EXPECT_NE(bulletin.find(title), std::string::npos);
      EXPECT_NE(bulletin.find(total), std::string::npos);
    }
  }
}

TEST(BulletinWindow, BadValuesAreUsageErrors) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--from", "13-45-99"}, "nuvik: --from: is not a real date written MM-DD-YY (1980 to 2079)"},
      {{"--to", "1-1-00"}, "nuvik: --to: is not a real date written MM-DD-YY (1980 to 2079)"},
      {{"--days", "0"}, "nuvik: --days: is not a whole number of days from 1 to 36525"},
      {{"--days", "x"}, "nuvik: --days: is not a whole number of days from 1 to 36525"},
      {{"--days", "7", "--to", "01-01-00"}, "nuvik: --days goes with neither --from nor --to"},
      {{"--from", "01-02-00", "--to", "01-01-00"}, "nuvik: --from is after --to"},
      {{"--days"}, "nuvik: --days: needs a value"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(message);
    TempDir dir("window-usage");
    write_file(dir.path / kLogName, kLog);
    write_file(dir.path / "NUVIK.CFG", settings_text(kLogName, "DOW.ANS", "DOW.ASC", "DOW.RIP"));
    const RunResult run = run_detached(dir.path, options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, message + std::string(kUsageHint));
    EXPECT_FALSE(fs::exists(dir.path / "DOW.ASC"));  // nothing opened, nothing written
  }
}

// The window may stand before or after the settings path; after "--" nothing is an option.
TEST(BulletinWindow, OptionsAnywhereOnTheLine) {
  TempDir dir("window-order");
  write_file(dir.path / kLogName, kLog);
  write_file(dir.path / "MY.CFG", settings_text(kLogName, "NONE", "DOW.ASC", "NONE"));
  ASSERT_EQ(run_detached(dir.path, {"--days", "1", "MY.CFG"}).exit_code, 0);
  EXPECT_EQ(read_plain_bulletin(read_file(dir.path / "DOW.ASC")).total, 10);
  fs::remove(dir.path / "DOW.ASC");
  ASSERT_EQ(run_detached(dir.path, {"MY.CFG", "--days", "1"}).exit_code, 0);
  EXPECT_EQ(read_plain_bulletin(read_file(dir.path / "DOW.ASC")).total, 10);
  ASSERT_EQ(run_detached(dir.path, {"MY.CFG", "--", "--days", "1"}).exit_code, 0);
  EXPECT_EQ(read_plain_bulletin(read_file(dir.path / "DOW.ASC")).total, 116);
}

}  // namespace
}  // namespace e2e
