// The console cell model. Painting on a real terminal is the backend's (console_posix.cpp).
#include <algorithm>

#include "platform/console.h"

namespace nuvik::platform {
namespace {

// Cells lie row by row, so column 5 of row 2 is index 2 * 80 + 5 = 165. Nothing is range-checked
// here; callers keep both counted from 0 and inside the screen.
ConsoleCell& cell_at(ConsoleScreen& screen, int column, int row) {
  return screen.cells[static_cast<std::size_t>(row * kConsoleColumns + column)];
}

void scroll_up(ConsoleScreen& screen) {
  // The ranges overlap, which std::copy allows because the destination starts before the source.
  std::copy(screen.cells.begin() + kConsoleColumns, screen.cells.end(), screen.cells.begin());
  std::fill(screen.cells.end() - kConsoleColumns, screen.cells.end(),
            ConsoleCell{' ', screen.color});
  screen.row_dirty.fill(true);
}

void put_cell(ConsoleScreen& screen, unsigned char glyph) {
  cell_at(screen, screen.column, screen.row) = ConsoleCell{glyph, screen.color};
  screen.row_dirty[static_cast<std::size_t>(screen.row)] = true;
  screen.lowest_row_used = std::max(screen.lowest_row_used, screen.row);
  // The wrap comes as soon as column 79 is filled, so filling the bottom right cell scrolls at
  // once.
  if (++screen.column < kConsoleColumns) return;
  screen.column = 0;
  if (++screen.row < kConsoleRows) return;
  screen.row = kConsoleRows - 1;
  scroll_up(screen);
}

}  // namespace

ConsoleScreen& console() {
  static ConsoleScreen screen;
  return screen;
}

void console_clear(ConsoleScreen& screen) {
  screen.cells.fill(ConsoleCell{' ', screen.color});
  screen.column = 0;
  screen.row = 0;
  screen.row_dirty.fill(true);
  screen.cleared = true;
  // With -1, console_finish works out row -1 + 2 = 1, the top of the terminal.
  screen.lowest_row_used = -1;
}

void console_set_color(ConsoleScreen& screen, int color) {
  screen.color = static_cast<unsigned char>(color & 0x0F);
}

void console_move_to(ConsoleScreen& screen, int column, int row) {
  if (column < 1 || column > kConsoleColumns || row < 1 || row > kConsoleRows) return;
  screen.column = column - 1;
  screen.row = row - 1;
}

void console_write(ConsoleScreen& screen, std::string_view text) {
  for (const char c : text) {
    if (c == kBell) {
      // What was written before the bell shows before it rings.
      console_present(screen);
      // A running count, not a flag: the backend rings the difference from its own bells_sent.
      ++screen.bells_rung;
      console_present(screen);
      continue;
    }
    // Line feeds and carriage returns are glyphs here too and do not move to another row.
    put_cell(screen, static_cast<unsigned char>(c));
  }
}

void console_clear_to_end_of_row(ConsoleScreen& screen) {
  // Bypassing put_cell leaves the cursor and lowest_row_used unchanged.
  for (int column = screen.column; column < kConsoleColumns; ++column) {
    cell_at(screen, column, screen.row) = ConsoleCell{' ', screen.color};
  }
  screen.row_dirty[static_cast<std::size_t>(screen.row)] = true;
}

}  // namespace nuvik::platform
