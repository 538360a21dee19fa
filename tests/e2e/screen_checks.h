// What the screen and run-failure tests share: a working directory with settings, log and
// bulletins, the screen a run is expected to leave, and checks of a terminal run against it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "e2e/e2e_support.h"
#include "e2e/terminal.h"

namespace e2e {

inline constexpr int kModelColumns = 80;
inline constexpr int kModelRows = 25;
inline constexpr int kBannerColor = 12;
inline constexpr int kTextColor = 9;
inline constexpr int kFailureRow = 7;
inline constexpr int kProgressRow = 13;
inline constexpr std::string_view kLogName = "CALLERS.LOG";

// The six settings lines with LF ends.
std::string settings_text(std::string_view log, std::string_view ansi, std::string_view ascii,
                          std::string_view rip);
// A realistic callers log from the conformance inputs.
fs::path sample_log(std::string_view case_name);
// Every regular file under `dir` (relative path -> content).
std::map<std::string, std::string> snapshot(const fs::path& dir);

// A row `width` columns wide holding `text` from `column` (from 1) on, blanks elsewhere.
std::string screen_row(int column, std::string_view text, int width = kModelColumns);
// The banner rows 1 to 4.
std::string banner_row(int row, int width = kModelColumns);
// "Error <verb> <path> file for <kind> ...... Aborting!"
std::string failure_message(std::string_view verb, std::string_view path, std::string_view kind);
// Row 7 of a failure whose message fits on it: the message centred, as the program places it.
std::string centered_failure_row(std::string_view verb, std::string_view path,
                                 std::string_view kind);

// Rows beyond the banner, by row number from 1; unlisted rows must be blank.
using RowMap = std::map<int, std::string>;

// The whole 80x25 screen: banner rows in color 12, `rows` in color 9, every other cell blank,
// default background everywhere, only foreground SGR sent, nothing on stdout and no log line on
// the terminal, and at the end the color reset and the cursor at column 1 of `cursor_row`.
void expect_screen(const TerminalRun& run, const RowMap& rows, int cursor_row);
// A failure: the screen as above, two bells (one before the message, one after it) and exit 1.
void expect_failure(const TerminalRun& run, const RowMap& rows, int cursor_row);

enum class Lock { none, ofd, flock };

// Another program's hold on a file, with the lock kind that DOS emulators use or with flock.
struct HeldFile {
  int fd = -1;
  HeldFile(const fs::path& path, Lock kind);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
};

using Files = std::map<std::string, std::string>;

struct Outcome {
  TerminalRun terminal;
  Files files;         // every file of the directory after the run under the terminal
  RunResult detached;  // the same run with no terminal at all
};

// Runs the case in a fresh directory under a terminal (standard error there too), then again in
// another fresh directory with no terminal at all, and checks that exit code, standard output
// (empty) and files agree. Without a terminal standard error must hold `logged` and a line end
// (nothing for an empty `logged`); under the terminal nothing may reach it but the screen.
Outcome run_both_ways(const std::function<void(const fs::path&)>& setup,
                      const TerminalOptions& options, std::string_view logged,
                      Lock lock = Lock::none, std::string_view held = {});

// The line a failure leaves on standard error without a terminal: "nuvik: " + the message +
// ": " + the cause; `path` is shown with \xNN for every byte that is not printable ASCII.
std::string failure_log(std::string_view verb, std::string_view path, std::string_view kind,
                        std::string_view cause);

}  // namespace e2e
