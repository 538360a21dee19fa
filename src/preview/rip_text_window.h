// The RIP terminal's text window: where the bytes outside RIP command lines appear, in text
// cells, with CR, LF, backspace, tab, wrapping, scrolling, ANSI colors and cursor moves, and
// the text cursor. It draws inside its own window only and knows nothing of RIP commands.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "preview/rip_render.h"

namespace nuvik::preview {

// At most this many numbers in one ANSI sequence are kept; more are read and dropped.
inline constexpr int kRipAnsiMaxArguments = 16;
// The text color ESC[0m goes back to: light gray. Before any color sequence, and after a reset,
// the terminal shows text in bright white (light gray and bold, in ANSI's terms).
inline constexpr std::uint8_t kRipDefaultTextColor = 7;

struct RipTextWindow {
  // The window in cells of its size, corners inclusive, and whether it shows text at all (a
  // window defined as all zero swallows it).
  int left = 0, top = 0, right = 79, bottom = 42;
  int size = 0;
  bool wrap = true;
  bool shown = true;
  // The cursor, in cells from the screen's top-left corner; past the right margin of a window
  // that does not wrap, text is dropped until the line ends.
  int column = 0, row = 0;
  bool past_margin = false;
  int saved_column = 0, saved_row = 0;
  // ANSI attributes: colors as ANSI numbers (0 to 7).
  int ansi_foreground = 7, ansi_background = 0;
  bool bold = true, reverse = false;
  // An ANSI sequence being read: 0 none, 1 after ESC, 2 inside "ESC[".
  int escape_state = 0;
  std::array<int, kRipAnsiMaxArguments> arguments{};
  int argument_count = 0;
  bool private_sequence = false;
  // Whether RIP command lines are read at all: the protocol's ESC[1! turns them off (they then
  // show as text) and ESC[2! on again.
  bool rip_commands = true;
};

// The protocol's "define text window" (cells as the command gives them). All-zero corners hide
// the window; corners past the screen are cut to it; a window whose corners cross is refused and
// the old one kept. The cursor moves to the top-left corner unless the corners and size are
// the ones already set (then only `wrap` changes).
void define_text_window(RipTextWindow& window, int x0, int y0, int x1, int y1, bool wrap, int size);

// The whole screen as the window (80 x 43 cells of 8x8), cursor top-left, text bright white on
// black (whatever color sequence came before).
void reset_text_window(RipTextWindow& window);

// Shows received text: printable bytes (and the control bytes that have no meaning here) as
// glyphs of the 8x8 font, CR, LF, BS, TAB, FF and BEL as a terminal treats them, and ANSI
// sequences (colors, cursor moves, erasing, RIP commands off and on); an unknown sequence is
// read and dropped, a control byte inside one ends it and counts as text. Works on any bytes,
// and a sequence may be split between calls. When `work` is set, the work of drawing, clearing
// and scrolling is added to it, as the drawing primitives count it (RipCanvas::work).
void write_text(RipScreen& screen, RipTextWindow& window, std::string_view text,
                std::uint64_t* work = nullptr);

// Clears the window to palette entry 0 and puts the cursor top-left; nothing when hidden.
void erase_text_window(RipScreen& screen, RipTextWindow& window, std::uint64_t* work = nullptr);
// Clears from the cursor to the end of its line with palette entry 0.
void erase_to_line_end(RipScreen& screen, const RipTextWindow& window,
                       std::uint64_t* work = nullptr);
// Puts the cursor at (column, row) counted from the window's corner, kept inside the window.
void move_text_cursor(RipTextWindow& window, int column, int row);

// The cursor as the terminal shows it: its cell inverted against white. Nothing when hidden.
void draw_text_cursor(RipScreen& screen, const RipTextWindow& window);

}  // namespace nuvik::preview
