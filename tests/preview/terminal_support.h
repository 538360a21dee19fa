// Test support for the preview's terminal output: bytes shown on an emulated terminal
// (libvterm) and read back cell by cell with their colors, and runs of the real nuvik-preview
// whose standard output is a pseudo-terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"

namespace preview_test {

inline constexpr int kDefaultColor = -1;  // the terminal's own, never set
inline constexpr int kRgbColor = -2;      // a 24-bit color: see the rgb fields

struct ShownCell {
  std::uint32_t code_point = 0;  // 0 where nothing was ever written
  // The 16 SGR colors as numbers 0-15 (0 black, 1 red ... 7 grey, 8-15 bright), or one of the
  // two marks above.
  int foreground = kDefaultColor;
  int background = kDefaultColor;
  std::array<std::uint8_t, 3> foreground_rgb{};
  std::array<std::uint8_t, 3> background_rgb{};
  bool blink = false;
};

struct ShownScreen {
  int columns = 0;
  int rows = 0;
  std::vector<std::vector<ShownCell>> cells;  // [row][column], from 0
  int cursor_row = 0;                         // from 0
  int cursor_column = 0;
  bool pen_reset = false;  // foreground and background are the terminal's defaults at the end

  [[nodiscard]] const ShownCell& at(int column, int row) const {
    return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
  }
};

// Shows `bytes` on a fresh terminal of that size. A program's "\n" reaches a terminal through
// the tty driver, which makes it CR LF: the emulator is set to do the same.
ShownScreen show_on_terminal(std::string_view bytes, int columns, int rows);

struct TerminalOutputRun {
  int exit_code = -1;
  std::string raw;  // what the program wrote to the terminal (after the tty's LF to CR LF)
  std::string err;  // standard error (a pipe)
};

// Runs nuvik-preview with standard output on a pseudo-terminal of that size and standard error
// on a pipe, until it exits.
TerminalOutputRun run_with_terminal_output(const std::vector<std::string>& args, int columns,
                                           int rows);

}  // namespace preview_test
