/*
 * Builds the settings and screen rows a run is expected to leave, then compares finished runs with
 * them. A run goes through run_both_ways, which prepares a directory, takes the lock, runs the
 * program and takes a snapshot, once under a terminal and once without. The caller passes the
 * terminal result to expect_screen or expect_failure, which adds the exit code and bells. Expected
 * rows and log lines both take their text from failure_message, so a change of wording there moves
 * both.
 */
#include "e2e/screen_checks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {
namespace {

// A row with every byte outside printable ASCII as \xNN, so a mismatch can be read.
std::string printable(std::string_view text) {
  // A tab becomes \x09, while a backslash passes through unchanged.
  std::string out;
  for (const char c : text) {
    // Plain char may be signed, and then a byte such as 0xDB would be negative and print as more
    // than two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

// Parameter 39, the default foreground, counts as a foreground change; 0, the full reset, does not
// and is reported by expect_screen.
bool is_foreground_sgr(int parameter) {
  return (parameter >= 30 && parameter <= 37) || (parameter >= 90 && parameter <= 97) ||
         parameter == 39;
}

}  // namespace

std::string settings_text(std::string_view log, std::string_view ansi, std::string_view ascii,
                          std::string_view rip) {
  std::string text = "The Test Board\n";
  // An empty path still gets its line end, so the later settings keep their line numbers.
  for (const std::string_view line : {log, ansi, ascii, rip}) {
    text += line;
    text += '\n';
  }
  return text + "Y\n";
}

fs::path sample_log(std::string_view case_name) {
  return kSourceDir / "tests" / "conformance" / case_name / "input" / "CALLERS.LOG";
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // is_regular_file() follows links, so without the second test a symbolic link to the log would
    // be listed as a file of its own. Hard links are listed under each name.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      // Relative names let snapshots of two different temporary directories compare equal.
      files[fs::relative(entry.path(), dir).string()] = read_file(entry.path());
    }
  }
  return files;
}

std::string screen_row(int column, std::string_view text, int width) {
  std::string row(static_cast<std::size_t>(width), ' ');
  const auto from = static_cast<std::size_t>(column - 1);
  // Text beyond the right edge is cut, not wrapped. With width 40 and column 29, from is 28 and 12
  // columns remain, so banner row 1 shows just "Ryx Software". The column must be at least 1.
  row.replace(from, std::min(text.size(), row.size() - from), text.substr(0, row.size() - from));
  return row;
}

std::string banner_row(int row, int width) {
  switch (row) {
    case 1:
      return screen_row(29, "Ryx Software Presents!", width);
    case 2:
      return screen_row(18, "NUVIK,  Bulletin Creator for Spitfire BBS's", width);
    case 3:
      return screen_row(18, std::string(44, '-'), width);
    default:
      return screen_row(34, "Version 2.00", width);
  }
}

std::string failure_message(std::string_view verb, std::string_view path, std::string_view kind) {
  std::string text = "Error ";
  text += verb;
  text += ' ';
  text += path;
  text += " file for ";
  text += kind;
  text += " ...... Aborting!";
  return text;
}

std::string centered_failure_row(std::string_view verb, std::string_view path,
                                 std::string_view kind) {
  const std::string message = failure_message(verb, path, kind);
  // The halving rounds down: the message for NUVIK.CFG and Input has 55 characters, so it starts
  // at 40 - 27 = 13. From 80 characters on the column would be 0 or less, which screen_row cannot
  // take.
  return screen_row(40 - static_cast<int>(message.size()) / 2, message);
}

void expect_screen(const TerminalRun& run, const RowMap& rows, int cursor_row) {
  // A failed ASSERT leaves this function only; the caller carries on with its own checks.
  ASSERT_FALSE(run.timed_out) << "the program did not end";
  ASSERT_EQ(run.rows, kModelRows);
  ASSERT_EQ(run.columns, kModelColumns);
  for (int row = 1; row <= kModelRows; ++row) {
    std::string expected(kModelColumns, ' ');
    if (row <= 4) expected = banner_row(row);
    // A listed row replaces the banner text too, but the colors below still go by row number.
    if (const auto listed = rows.find(row); listed != rows.end()) expected = listed->second;
    const std::string got = run.row_text(row);
    EXPECT_EQ(got, expected) << "row " << row << "\n  expected: " << printable(expected)
                             << "\n  got:      " << printable(got);
    for (int column = 1; column <= kModelColumns; ++column) {
      const TerminalCell& cell = run.cell(column, row);
      EXPECT_TRUE(cell.default_background) << "column " << column << ", row " << row;
      if (cell.glyph == ' ') continue;  // a blank shows no foreground
      EXPECT_EQ(cell.foreground, row <= 4 ? kBannerColor : kTextColor)
          << "column " << column << ", row " << row;
      EXPECT_EQ(cell.width, 1) << "column " << column << ", row " << row;
    }
  }
  EXPECT_TRUE(run.scrolled_off.empty()) << run.scrolled_off.size() << " rows scrolled off";
  // Checks the bytes sent, not the final cells, so an attribute set and later overwritten is still
  // found.
  for (const int parameter : sgr_parameters(run.raw)) {
    EXPECT_TRUE(is_foreground_sgr(parameter)) << "SGR " << parameter << " sent";
  }
  EXPECT_TRUE(run.pen_reset) << "the foreground color is not reset at the end";
  EXPECT_EQ(run.cursor_row, cursor_row);
  EXPECT_EQ(run.cursor_column, 1);
  EXPECT_EQ(run.out, "") << "the screen must not go to standard output";
  // Standard error is the terminal here: a log line would show among the screen's bytes.
  EXPECT_EQ(run.raw.find("nuvik:"), std::string::npos) << "a log line under a terminal";
}

void expect_failure(const TerminalRun& run, const RowMap& rows, int cursor_row) {
  expect_screen(run, rows, cursor_row);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.bells, 2);
  // The bell count above is an EXPECT and does not stop the function, so this keeps the two
  // indexes below in range.
  if (run.screens_at_bells.size() != 2) return;
  // The first bell rings on the cleared failure row, the second once the message shows.
  for (const auto& [row, text] : rows) {
    if (row >= kProgressRow) continue;  // the progress row is the scanner's, not the message's
    EXPECT_EQ(run.screens_at_bells[0].at(static_cast<std::size_t>(row - 1)),
              std::string(kModelColumns, ' '))
        << "row " << row << " at the first bell";
    EXPECT_EQ(run.screens_at_bells[1].at(static_cast<std::size_t>(row - 1)), text)
        << "row " << row << " at the second bell";
  }
}

HeldFile::HeldFile(const fs::path& path, Lock kind) {
  // Leaves fd at -1, so a caller without a lock may pass an empty name, which joined to the
  // directory is no file to open.
  if (kind == Lock::none) return;
  // A write lock through fcntl needs a descriptor open for writing. O_CLOEXEC keeps the program
  // under test from inheriting the descriptor, and with it the lock.
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  // Zeroed start and length cover the file to its end however it grows, and open-file-description
  // locks require l_pid to be 0.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // A shared file such as /dev/null may be held a moment by another test run on the machine:
  // wait for it, as another program would.
  const bool held =
      kind == Lock::ofd ? ::fcntl(fd, F_OFD_SETLKW, &whole) == 0 : ::flock(fd, LOCK_EX) == 0;
  if (!held) throw std::runtime_error("cannot lock " + path.string());
}

HeldFile::~HeldFile() {
  // Closing the descriptor also gives up the lock, of either kind.
  if (fd >= 0) ::close(fd);
}

std::string failure_log(std::string_view verb, std::string_view path, std::string_view kind,
                        std::string_view cause) {
  // Only the path is escaped; the cause is expected word for word.
  return "nuvik: " + failure_message(verb, printable(path), kind) + ": " + std::string(cause);
}

Outcome run_both_ways(const std::function<void(const fs::path&)>& setup,
                      const TerminalOptions& options, std::string_view logged, Lock lock,
                      std::string_view held) {
  Outcome outcome;
  {
    TempDir dir("fail-tty");
    setup(dir.path);
    // The lock comes after setup, which may still write the held file, and before the program
    // starts. Being declared after dir, hold is destroyed first.
    HeldFile hold(dir.path / held, lock);
    outcome.terminal = run_in_terminal(dir.path, options);
    outcome.files = snapshot(dir.path);
  }
  // The first run may have replaced bulletins, so the second starts from its own fresh setup; the
  // block above has already released the first lock.
  TempDir dir("fail-notty");
  setup(dir.path);
  HeldFile hold(dir.path / held, lock);
  outcome.detached =
      run_detached(dir.path, options.args, options.env, options.binary, options.wrapper);
  EXPECT_EQ(outcome.detached.exit_code, outcome.terminal.exit_code) << "without a terminal";
  EXPECT_EQ(outcome.detached.out, "");
  EXPECT_EQ(outcome.detached.err, logged.empty() ? std::string() : std::string(logged) + "\n")
      << "standard error without a terminal";
  EXPECT_EQ(outcome.terminal.raw.find("nuvik:"), std::string::npos)
      << "under a terminal the screen says it all";
  EXPECT_EQ(snapshot(dir.path), outcome.files) << "files without a terminal";
  return outcome;
}

}  // namespace e2e
