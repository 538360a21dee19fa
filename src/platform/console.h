// The 80x25 color text console: a cell model (cursor, 16-color foreground, wrap, scroll) and a
// backend that paints it on the operator's terminal. Every byte shows as its code page 437
// glyph in one cell, so no text written here can steer the terminal; only BEL is special.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace nuvik::platform {

inline constexpr int kConsoleColumns = 80;
inline constexpr int kConsoleRows = 25;
inline constexpr char kBell = '\x07';

struct ConsoleCell {
  unsigned char glyph = ' ';  // code page 437 byte
  unsigned char color = 7;    // 16-color palette index of the foreground
};

struct ConsoleScreen {
  std::array<ConsoleCell, kConsoleColumns * kConsoleRows> cells{};
  int column = 0;  // cursor, counted from 0
  int row = 0;
  unsigned char color = 7;
  std::array<bool, kConsoleRows> row_dirty{};  // changed since the terminal was last painted
  bool cleared = false;                        // the terminal itself must be cleared first
  int bells_rung = 0;                          // BEL bytes written so far
  int lowest_row_used = -1;                    // lowest row that was ever written to

  [[nodiscard]] const ConsoleCell& at(int column_index, int row_index) const {
    return cells[static_cast<std::size_t>(row_index * kConsoleColumns + column_index)];
  }
};

// The process's one screen.
ConsoleScreen& console();

// Blanks every cell and puts the cursor at column 1, row 1.
void console_clear(ConsoleScreen& screen);
// Foreground color 0 to 15 for the text written from now on; other values keep the low 4 bits.
void console_set_color(ConsoleScreen& screen, int color);
// Moves the cursor to a column and row counted from 1; a place outside the screen is ignored.
void console_move_to(ConsoleScreen& screen, int column, int row);
// Writes text at the cursor: one cell a byte, on to column 1 of the next row after column 80,
// scrolling up a row when the bottom row is passed. BEL rings the bell and takes no cell.
void console_write(ConsoleScreen& screen, std::string_view text);
// Blanks from the cursor to the end of its row; the cursor stays.
void console_clear_to_end_of_row(ConsoleScreen& screen);

// Terminal backend. Until console_attach_terminal succeeds, painting does nothing, so the
// run behaves the same with or without a terminal.
bool console_attach_terminal();
// Paints every change on the terminal now.
void console_present(ConsoleScreen& screen);
// Paints when the last paint is at least ~50 ms old; cheap to call often.
void console_present_throttled(ConsoleScreen& screen);
// Last paint, then the color is reset and the cursor left at column 1 below the lowest row used.
void console_finish(ConsoleScreen& screen);

}  // namespace nuvik::platform
