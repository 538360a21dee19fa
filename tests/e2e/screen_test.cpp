// The console screen of whole runs, read back through a terminal emulator: banner, failure row
// geometry, progress row, hostile bytes in paths and caller numbers, other terminal sizes.
#include <gtest/gtest.h>

#include <optional>

#include "e2e/screen_checks.h"

namespace e2e {
namespace {

constexpr std::string_view kAnsi = "bull/dow.ans";
constexpr std::string_view kAscii = "bull/dow.asc";
constexpr std::string_view kRip = "bull/dow.rip";

// A run directory: a realistic log as CALLERS.LOG, a bulletin directory, an empty directory
// "adir" to use as a wrong path, and NUVIK.CFG naming them all unless `settings` says otherwise.
struct Workspace {
  TempDir dir{"screen"};
  explicit Workspace(std::optional<std::string> settings = settings_text(kLogName, kAnsi, kAscii,
                                                                         kRip),
                     std::string_view log_case = "case0000") {
    fs::copy_file(sample_log(log_case), dir.path / kLogName);
    fs::create_directory(dir.path / "bull");
    fs::create_directory(dir.path / "adir");
    if (settings) write_file(dir.path / "NUVIK.CFG", *settings);
  }
};

std::string progress_row(std::string_view number) {
  return screen_row(5, "Processing Caller " + std::string(number));
}

// `text` from `column` of row 7 on, on to column 1 of the next row after column 80.
RowMap rows_from_failure_row(int column, std::string_view text) {
  RowMap rows;
  int row = kFailureRow;
  while (!text.empty()) {
    const std::size_t fits = static_cast<std::size_t>(kModelColumns - column + 1);
    rows[row++] = screen_row(column, text.substr(0, fits));
    text.remove_prefix(std::min(fits, text.size()));
    column = 1;
  }
  return rows;
}

std::string path_of_length(std::string_view prefix, std::size_t length) {
  return std::string(prefix) + std::string(length - prefix.size(), 'x');
}

// The harness itself: PC palette numbers and CP437 bytes read back from known terminal bytes.
TEST(TerminalHarness, ReadsColorsAndGlyphsBack) {
  TempDir dir("harness");
  TerminalOptions options;
  options.binary = "/bin/sh";
  options.args = {"-c",
                  "printf '\\033[94mA\\033[91mB\\033[34mC\\033[31mD\\342\\227\\213\\a' >/dev/tty"};
  const TerminalRun run = run_in_terminal(dir.path, options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.row_text(1).substr(0, 6), "ABCD\t ");
  const int colors[] = {9, 12, 1, 4};
  for (int column = 1; column <= 4; ++column) {
    EXPECT_EQ(run.cell(column, 1).foreground, colors[column - 1]) << "column " << column;
  }
  EXPECT_EQ(run.bells, 1);
  EXPECT_EQ(run.cursor_column, 6);
}

TEST(TerminalHarness, HangIsKilledAtTheTimeout) {
  TempDir dir("harness");
  TerminalOptions options;
  options.binary = "/bin/sleep";
  options.args = {"30"};
  options.timeout = std::chrono::milliseconds(200);
  const TerminalRun run = run_in_terminal(dir.path, options);
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.exit_code, 128 + 9);
}

TEST(Screen, NormalRunShowsBannerAndLastCallerNumber) {
  struct Case {
    std::string_view log_case;
    std::string_view last_number;
  };
  // Everything after the marker is the number, without its spaces, so "** CALLER #3415 **" and
  // "---- CALLER #2053 ----" lines leave their tails behind the last, shorter number. case0018
  // ends at a Ctrl-Z before its last records; case0124 is large enough for the progress row to
  // be repainted many times.
  for (const Case& c : {Case{"case0000", "#3558**--------------"},
                        Case{"case0018", "#1994**--------------"}, Case{"case0124", "#1594"}}) {
    SCOPED_TRACE(c.log_case);
    Workspace work(settings_text(kLogName, kAnsi, kAscii, kRip), c.log_case);
    const TerminalRun run = run_in_terminal(work.dir.path);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.bells, 0);
    expect_screen(run, {{kProgressRow, progress_row(c.last_number)}}, kProgressRow + 1);
  }
}

TEST(Screen, WhateverTheTerminalShowedBeforeIsCleared) {
  Workspace work;
  TerminalOptions options;
  // A full screen of red X's with the cursor left in the middle, as a previous program might.
  options.shown_before = "\x1b[31m" + std::string(80 * 25, 'X') + "\x1b[0m\x1b[12;40H";
  const TerminalRun run = run_in_terminal(work.dir.path, options);
  EXPECT_EQ(run.exit_code, 0);
  expect_screen(run, {{kProgressRow, progress_row("#3558**--------------")}}, kProgressRow + 1);
}

TEST(Screen, ProgressRow) {
  struct Case {
    const char* name;
    std::string log;
    RowMap rows;
    int cursor_row;
  };
  const std::string long_number(70, '9');
  const std::string logon = "ANN called at 12:00:00 on 01-01-90 using Node 1\r\n";
  const Case cases[] = {
      {"no caller line",
       "header\r\nsomeone called at 12:00:00 on 01-01-90 using Node 1\r\n",
       {{13, progress_row("")}},
       14},
      // The rest of the row is never cleared, so the tail of the longer number stays.
      {"shorter number after longer",
       "header\r\nCALLER #12345\r\n" + logon + "CALLER #7\r\n",
       {{13, progress_row("#72345")}},
       14},
      {"spaces left out", "header\r\n    CALLER # 3 413  \r\n", {{13, progress_row("#3413")}}, 14},
      {"first line is the header, never a caller", "CALLER #5\r\n", {{13, progress_row("")}}, 14},
      // The line after a caller line is the record's second line, never a caller line itself.
      {"caller line as second line",
       "header\r\nCALLER #1\r\nCALLER #22\r\n",
       {{13, progress_row("#1")}},
       14},
      {"last line without line end",
       "header\r\nCALLER #1\r\n" + logon + "CALLER #99",
       {{13, progress_row("#99")}},
       14},
      // Control bytes show as their glyphs, one cell each: no tab stop, no screen clear.
      {"tab and escape sequence",
       "header\r\nCALLER #1\t2\x1b[2J3\r\n",
       {{13, progress_row("#1\t2\x1b[2J3")}},
       14},
      {"number wraps onto row 14",
       "header\r\nCALLER #" + long_number + "\r\n",
       {{13, progress_row("#" + long_number.substr(0, 57))},
        {14, screen_row(1, long_number.substr(57))}},
       15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace work;
    write_file(work.dir.path / kLogName, c.log);
    const TerminalRun run = run_in_terminal(work.dir.path);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.raw.find('\t'), std::string::npos) << "a raw tab reached the terminal";
    expect_screen(run, c.rows, c.cursor_row);
  }
}

TEST(Screen, FailureRow) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> settings;  // NUVIK.CFG, none when absent
    std::string path;
    std::string_view kind;
    int column;  // where the message starts on row 7
    int cursor_row;
  };
  const auto settings = [](std::string_view log, std::string_view ansi = kAnsi,
                           std::string_view ascii = kAscii) {
    return settings_text(log, ansi, ascii, kRip);
  };
  const std::string good = settings(kLogName);
  const std::string out30 = path_of_length("nodir/", 30);
  const std::string out31 = path_of_length("nodir/", 31);
  const std::string in33 = path_of_length("nolog-", 33);
  const std::string out33 = path_of_length("nodir/", 33);
  const std::string out34 = path_of_length("nodir/", 34);
  const std::string in100 = path_of_length("nolog-", 100);
  const Case cases[] = {
      {"default settings missing", {}, std::nullopt, "NUVIK.CFG", "Input", 13, 8},
      {"settings argument missing, later arguments ignored",
       {"conf/other.cfg", "NUVIK.CFG"},
       good,
       "conf/other.cfg",
       "Input",
       10,
       8},
      {"settings argument is a directory", {"adir"}, good, "adir", "Input", 15, 8},
      {"empty settings argument", {""}, good, "", "Input", 17, 8},
      {"after --, a settings path may start with --",
       {"--", "--version"},
       good,
       "--version",
       "Input",
       13,
       8},
      {"log missing", {}, settings("NOLOG.LOG"), "NOLOG.LOG", "Input", 13, 8},
      {"lowercase none is a log path", {}, settings("none"), "none", "Input", 15, 8},
      {"log is a directory", {}, settings("adir"), "adir", "Input", 15, 8},
      {"empty log path", {}, settings(""), "", "Input", 17, 8},
      {"empty bulletin path", {}, settings(kLogName, ""), "", "Output", 17, 8},
      {"bulletin is a directory", {}, settings(kLogName, "adir"), "adir", "Output", 15, 8},
      {"plain bulletin in a missing directory",
       {},
       settings(kLogName, kAnsi, "nodir/dow.asc"),
       "nodir/dow.asc",
       "Output",
       10,
       8},
      {"L 77", {}, settings(kLogName, out30), out30, "Output", 2, 8},
      {"L 78", {}, settings(kLogName, out31), out31, "Output", 1, 8},
      {"L 79", {}, settings(in33), in33, "Input", 1, 8},
      // Exactly one full row: the cursor wraps, but nothing is written on row 8.
      {"L 80", {}, settings(kLogName, out33), out33, "Output", 1, 8},
      {"L 81", {}, settings(kLogName, out34), out34, "Output", 1, 9},
      {"long path wraps onto row 8", {}, settings(in100), in100, "Input", 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace work(c.settings);
    TerminalOptions options;
    options.args = c.args;
    const TerminalRun run = run_in_terminal(work.dir.path, options);
    expect_failure(run, rows_from_failure_row(c.column, failure_message("Opening", c.path, c.kind)),
                   c.cursor_row);
  }
}

TEST(Screen, ControlBytesInPathsShowAsGlyphs) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string log_path;
    std::string shown_path;  // the failing path, as CP437 bytes on the screen
    int column;
  };
  std::string every_control;  // all but BEL, LF, CR and Ctrl-Z, which a settings line cannot hold
  for (int byte = 1; byte < 0x20; ++byte) {
    if (byte != 0x07 && byte != 0x0A && byte != 0x0D && byte != 0x1A) {
      every_control.push_back(static_cast<char>(byte));
    }
  }
  every_control += "\x7f\x80\xb0\xdb\xff";
  const Case cases[] = {
      {"tab and screen clear in the log path", {}, "a\tb\x1b[2Jc", "a\tb\x1b[2Jc", 13},
      {"color switch in the settings argument", {"x\x1b[31my"}, "", "x\x1b[31my", 14},
      {"every control byte", {}, every_control, every_control, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace work(settings_text(c.log_path, kAnsi, kAscii, kRip));
    TerminalOptions options;
    options.args = c.args;
    const TerminalRun run = run_in_terminal(work.dir.path, options);
    expect_failure(
        run, rows_from_failure_row(c.column, failure_message("Opening", c.shown_path, "Input")), 8);
    EXPECT_EQ(run.raw.find('\t'), std::string::npos) << "a raw tab reached the terminal";
    // The program's own clear at the start is the only one.
    EXPECT_EQ(run.raw.find("\x1b[2J"), run.raw.rfind("\x1b[2J"));
  }
}

TEST(Screen, BelInPathRingsAndTakesNoCell) {
  Workspace work(settings_text("a\ab", kAnsi, kAscii, kRip));
  const TerminalRun run = run_in_terminal(work.dir.path);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.bells, 3);
  // The BEL counts in the centering (L = 3 + 5 + 41) but takes no cell.
  expect_screen(run, {{kFailureRow, screen_row(16, failure_message("Opening", "ab", "Input"))}}, 8);
}

TEST(Screen, OtherTerminalSizesShowTheModelTopLeft) {
  struct Case {
    const char* name;
    int columns;
    int rows;
    bool fail;                              // settings missing, else a normal run
    std::vector<std::string> shown;         // the terminal's rows at the end, top first
    std::vector<std::string> scrolled_off;  // rows pushed off the top
    int cursor_row;
  };
  const std::string message = failure_message("Opening", "NUVIK.CFG", "Input");
  const auto model_rows = [&](int columns, int count, bool fail) {
    std::vector<std::string> rows;
    for (int row = 1; row <= count; ++row) {
      std::string text(static_cast<std::size_t>(columns), ' ');
      if (row <= 4) text = banner_row(row, columns);
      if (fail && row == kFailureRow) text = screen_row(13, message, columns);
      if (!fail && row == kProgressRow) {
        text = screen_row(5, "Processing Caller #3558**--------------", columns);
      }
      rows.push_back(text);
    }
    return rows;
  };
  std::vector<std::string> small_after_run = model_rows(40, 11, false);
  small_after_run.erase(small_after_run.begin());
  small_after_run.back() = std::string(40, ' ');
  const Case cases[] = {
      {"132x43 run", 132, 43, false, model_rows(132, 43, false), {}, 14},
      {"132x43 failure", 132, 43, true, model_rows(132, 43, true), {}, 8},
      // Row 13 is below a 10-row terminal: the cursor can only get below the rows used by
      // moving the shown rows up one.
      {"40x10 run", 40, 10, false, small_after_run, {banner_row(1, 40)}, 10},
      {"40x10 failure", 40, 10, true, model_rows(40, 10, true), {}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace work(c.fail ? std::nullopt
                          : std::optional(settings_text(kLogName, kAnsi, kAscii, kRip)));
    TerminalOptions options;
    options.columns = c.columns;
    options.rows = c.rows;
    const TerminalRun run = run_in_terminal(work.dir.path, options);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, c.fail ? 1 : 0);
    EXPECT_EQ(run.bells, c.fail ? 2 : 0);
    for (int row = 1; row <= c.rows; ++row) {
      EXPECT_EQ(run.row_text(row), c.shown[static_cast<std::size_t>(row - 1)]) << "row " << row;
    }
    EXPECT_EQ(run.scrolled_off, c.scrolled_off);
    EXPECT_EQ(run.cursor_row, c.cursor_row);
    EXPECT_EQ(run.cursor_column, 1);
    EXPECT_TRUE(run.pen_reset);
  }
}

TEST(Screen, HelpAndVersionPrintToStandardOutputOnly) {
  for (const std::string_view arg : {"--help", "--version"}) {
    SCOPED_TRACE(arg);
    Workspace work;
    const auto before = snapshot(work.dir.path);
    TerminalOptions options;
    options.args = {std::string(arg)};
    const TerminalRun run = run_in_terminal(work.dir.path, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.raw, "") << "nothing may be painted";
    EXPECT_NE(run.out.find(arg == "--help" ? "Usage" : "2.00"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(snapshot(work.dir.path), before) << "no bulletin may be written";
  }
}

}  // namespace
}  // namespace e2e
