// Runs the real binary as the foreground program of a pseudo-terminal of a chosen size and reads
// the screen back through a terminal emulator (libvterm): the text of every row as code page 437
// bytes, the colors of every cell, the cursor, the bells, the exit code and the raw bytes.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"

namespace e2e {

// Foreground of a cell: a PC 16-color palette index (1 blue, 4 red, 9 light blue, 12 light
// red), or one of these.
inline constexpr int kDefaultColor = -1;  // the terminal's own, never set
inline constexpr int kRgbColor = -2;      // a direct or 256-color one, which is never sent

struct TerminalOptions {
  int columns = 80;
  int rows = 25;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  fs::path binary = kBinary;
  // Run through this command first (e.g. setpriv to drop root); the binary and args follow it.
  std::vector<std::string> wrapper;
  std::chrono::milliseconds timeout{10'000};
  // Bytes the emulator takes before the program's: what the terminal showed before the run.
  std::string shown_before;
  // Run the program as a background job of the terminal (`nuvik &`) with `stty tostop` set, so
  // that writing to the terminal would stop it; a stopped program is killed and its exit code
  // is kStoppedExit.
  bool background = false;
  // Standard error to a pipe (TerminalRun::err) instead of the terminal, where a person running
  // the program from a shell has it.
  bool stderr_to_pipe = false;
};

inline constexpr int kStoppedExit = 222;

struct TerminalCell {
  unsigned char glyph = ' ';  // code page 437 byte of the glyph shown; 0 for a non-CP437 glyph
  int foreground = kDefaultColor;
  bool default_background = true;
  int width = 1;  // 1, or 2 for a wide glyph, which the program never sends
};

struct TerminalRun {
  bool timed_out = false;  // killed after the timeout
  int exit_code = -1;      // 128 + signal number when a signal ended it
  std::string raw;         // every byte the program wrote to the terminal
  std::string out;         // standard output (a pipe, not the terminal)
  std::string err;         // standard error, when it went to a pipe
  int columns = 0;
  int rows = 0;
  std::vector<std::vector<TerminalCell>> cells;  // [row][column], counted from 0
  std::vector<std::string> scrolled_off;         // rows pushed off the top, as CP437 text
  int cursor_row = 0;                            // counted from 1, after the program ended
  int cursor_column = 0;
  bool pen_reset = false;  // the foreground is the terminal's default again at the end
  int bells = 0;
  std::vector<std::vector<std::string>> screens_at_bells;  // every row's text when each rang

  // Row `row` (from 1) as CP437 bytes, all columns of the terminal.
  [[nodiscard]] std::string row_text(int row) const;
  [[nodiscard]] const TerminalCell& cell(int column, int row) const;
};

// Forks the binary in `cwd` with the slave side as its controlling terminal (/dev/tty) and stdin,
// standard output and error going to pipes, reads everything until it exits and feeds the
// terminal's bytes to the emulator.
TerminalRun run_in_terminal(const fs::path& cwd, const TerminalOptions& options = {});

// Every parameter of every SGR sequence ("\x1b[<p>;<p>m") in the raw bytes, in order; an empty
// parameter counts as 0.
std::vector<int> sgr_parameters(std::string_view raw);

}  // namespace e2e
