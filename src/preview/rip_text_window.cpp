/*
 * Moves a text cursor through a window of character cells and paints text and ANSI sequences as
 * pixels. write_text hands each byte to read_escape while a sequence is open, and otherwise to its
 * own control codes or put_glyph; both routes work on the same RipTextWindow. The escape state and
 * the arguments read so far live in that window, so a sequence may be split between two calls.
 * Cursor and bounds are counted in cells from the screen's corner, and become pixels only when
 * something is drawn.
 */
#include "preview/rip_text_window.h"

#include <algorithm>
#include <cstddef>

#include "preview/rip_draw.h"
#include "preview/rip_font_8x8.h"
#include "preview/rip_text_window_font.h"

namespace nuvik::preview {

namespace {

struct CellSize {
  int width, height;
};
// The window's cell sizes by size code: 8x8, 7x8, 8x14, 7x14, 16x14.
constexpr std::array<CellSize, 5> kCellSizes = {{{8, 8}, {7, 8}, {8, 14}, {7, 14}, {16, 14}}};
constexpr int kTabWidth = 8;
// ANSI color numbers (black, red, green, yellow, blue, magenta, cyan, white) as EGA entries.
constexpr std::array<std::uint8_t, 8> kAnsiToEga = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kBrightBit = 8;
constexpr std::uint8_t kCursorColor = 15;
// Keeps value * 10 + digit far from overflow however many digits arrive, and still exceeds the
// rows and columns of the screen.
constexpr int kAnsiMaxArgument = 9999;

constexpr char kEscapeByte = '\x1b';
constexpr int kNoEscape = 0, kAfterEscape = 1, kInSequence = 2;

// A size code outside the table reads as 8x8, so the index stays in range.
const CellSize& cell_size(int size) {
  return kCellSizes[size >= 0 && size < static_cast<int>(kCellSizes.size())
                        ? static_cast<std::size_t>(size)
                        : 0];
}

// Only whole cells count: 640 / 7 gives 91 columns, so the last is 90, and the 3 pixels left over
// belong to no cell.
int last_column(int size) { return kRipWidth / cell_size(size).width - 1; }
int last_row(int size) { return kRipHeight / cell_size(size).height - 1; }

// Cells and pixels are both inclusive: columns 2 to 4 of 8 pixels cover x 16 to 39.
RipRect cells_in_pixels(const RipTextWindow& w, int left, int top, int right, int bottom) {
  const CellSize& cell = cell_size(w.size);
  return {left * cell.width, top * cell.height, (right + 1) * cell.width - 1,
          (bottom + 1) * cell.height - 1};
}

RipRect window_pixels(const RipTextWindow& w) {
  return cells_in_pixels(w, w.left, w.top, w.right, w.bottom);
}

// Reverse video is black on light gray whatever the colors, as on a DOS console's ANSI driver;
// bold still brightens the foreground.
constexpr std::uint8_t kReverseForeground = 0;
constexpr std::uint8_t kReverseBackground = 7;

// The color number is mapped before the bright bit is added: ANSI red 1 becomes EGA 4, and bold
// makes it 4 | 8 = 12.
std::uint8_t foreground_of(const RipTextWindow& w) {
  const std::uint8_t color =
      w.reverse ? kReverseForeground : kAnsiToEga[static_cast<std::size_t>(w.ansi_foreground)];
  return static_cast<std::uint8_t>(color | (w.bold ? kBrightBit : 0));
}

std::uint8_t background_of(const RipTextWindow& w) {
  return w.reverse ? kReverseBackground : kAnsiToEga[static_cast<std::size_t>(w.ansi_background)];
}

// The graphics font's glyph as a text cell's: 8 rows, or stretched to 14 by repeating rows.
RipCellGlyph graphics_glyph(unsigned char code, int rows) {
  const auto& glyph = kRipFont8x8[code];
  RipCellGlyph cell{};
  for (int y = 0; y < rows; ++y) {
    // At 14 rows, y * 8 / 14 takes source row 0 for rows 0 and 1, row 1 for rows 2 and 3, and row
    // 3 for row 6 alone.
    cell[static_cast<std::size_t>(y)] = glyph[static_cast<std::size_t>(y * kRipGlyphSize / rows)];
  }
  return cell;
}

// Each pixel of an 8-wide row twice: a 16-wide row.
RipCellGlyph doubled(const RipCellGlyph& glyph) {
  RipCellGlyph wide{};
  for (std::size_t y = 0; y < glyph.size(); ++y) {
    unsigned row = 0;
    for (int x = 0; x < kRipGlyphSize; ++x) {
      const unsigned bit = (glyph[y] >> (kRipGlyphSize - 1 - x)) & 1U;
      // Multiplying by 3 sets two neighboring bits: 10100000 becomes 1100110000000000.
      row = (row << 2) | (bit * 3U);
    }
    wide[y] = static_cast<std::uint16_t>(row);
  }
  return wide;
}

template <std::size_t N>
const RipTextGlyph* seen(const std::array<RipTextGlyph, N>& glyphs, unsigned char code) {
  for (const RipTextGlyph& glyph : glyphs) {
    if (glyph.code == code) return &glyph;
  }
  return nullptr;
}

// The glyph a text window of `size` shows for `code`: the terminal's own glyph for that cell size
// where its pictures show one, else the graphics font's, cut to 7 pixels for the narrow cells,
// stretched to 14 rows for the tall ones and doubled across for the wide one.
RipCellGlyph window_glyph(int size, unsigned char code) {
  const RipTextGlyph* own = nullptr;
  switch (size) {
    case 1:
      own = seen(kRipTextGlyphs1, code);
      break;
    case 2:
      own = seen(kRipTextGlyphs2, code);
      break;
    case 3:
      own = seen(kRipTextGlyphs3, code);
      break;
    case 4:
      own = seen(kRipTextGlyphs4, code);
      break;
    default:
      own = seen(kRipTextGlyphs0, code);
      break;
  }
  if (own != nullptr) return own->rows;
  const int rows = cell_size(size).height;
  RipCellGlyph glyph = graphics_glyph(code, rows);
  if (cell_size(size).width < kRipGlyphSize) {
    // The lowest bit is the rightmost pixel, so the shift drops the eighth column and keeps the
    // left seven.
    for (std::uint16_t& row : glyph) row = static_cast<std::uint16_t>(row >> 1);
  }
  if (cell_size(size).width > kRipGlyphSize) {
    // The 8x14 glyphs already have the wide cell's 14 rows, so doubling one across is preferred to
    // stretching the graphics font.
    const RipTextGlyph* narrow = seen(kRipTextGlyphs2, code);
    return doubled(narrow != nullptr ? narrow->rows : glyph);
  }
  return glyph;
}

// Moves down one row, or scrolls the window when the cursor is on its bottom row. The column is
// left alone; callers that start a new line set it themselves.
void line_feed(const RipCanvas& screen, RipTextWindow& w) {
  if (w.row < w.bottom) {
    ++w.row;
    return;
  }
  w.row = w.bottom;
  // A window that does not wrap still scrolls on a line feed: it only cuts its lines short.
  scroll_up(screen, window_pixels(w), cell_size(w.size).height, 0);
}

void put_glyph(const RipCanvas& screen, RipTextWindow& w, unsigned char code) {
  if (w.past_margin) {
    if (!w.wrap) return;
    // The flag dates from a line filled while wrap was off. define_text_window can turn wrap on
    // without moving the cursor, and the line break held back then is made here.
    w.past_margin = false;
    w.column = w.left;
    line_feed(screen, w);
  }
  const CellSize& cell = cell_size(w.size);
  draw_cell(screen, {w.column * cell.width, w.row * cell.height}, cell.width, cell.height,
            window_glyph(w.size, code), foreground_of(w), background_of(w));
  if (w.column < w.right) {
    ++w.column;
    return;
  }
  // The cursor moves on to the next line at once, as on a DOS screen, so a full line followed
  // by CR LF leaves an empty line.
  if (w.wrap) {
    w.column = w.left;
    line_feed(screen, w);
  } else {
    // The column stays on the last cell, and the flag makes put_glyph drop further characters
    // until something such as CR clears it.
    w.past_margin = true;
  }
}

void clear_cells(const RipCanvas& screen, const RipTextWindow& w, int left, int top, int right,
                 int bottom, std::uint8_t color) {
  clear_rect(screen, cells_in_pixels(w, left, top, right, bottom), color);
}

// A missing argument and a zero both give the fallback, so ESC[A and ESC[0A each move up one row.
int argument(const RipTextWindow& w, int index, int fallback) {
  if (index >= w.argument_count) return fallback;
  const int value = w.arguments[static_cast<std::size_t>(index)];
  return value == 0 ? fallback : value;
}

void select_graphic_rendition(RipTextWindow& w) {
  // Without arguments the loop still runs once, with code 0, so ESC[m resets as ESC[0m does.
  // ESC[1;31m runs it twice: bold, then red.
  const int count = std::max(w.argument_count, 1);
  for (int i = 0; i < count; ++i) {
    const int code = i < w.argument_count ? w.arguments[static_cast<std::size_t>(i)] : 0;
    if (code == 0) {
      w.ansi_foreground = kRipDefaultTextColor;
      w.ansi_background = 0;
      w.bold = false;
      w.reverse = false;
    } else if (code == 1) {
      w.bold = true;
    } else if (code == 22) {
      w.bold = false;
    } else if (code == 7) {
      w.reverse = true;
    } else if (code == 27) {
      w.reverse = false;
    } else if (code >= 30 && code <= 37) {
      w.ansi_foreground = code - 30;
    } else if (code == 39) {
      w.ansi_foreground = kRipDefaultTextColor;
    } else if (code >= 40 && code <= 47) {
      w.ansi_background = code - 40;
    } else if (code == 49) {
      w.ansi_background = 0;
    }
  }
}

// ESC[1! and ESC[2!: RIP command lines off and on (ESC[! asks for the version, which a preview
// does not answer).
void run_rip_switch(RipTextWindow& w) {
  const int mode = w.argument_count > 0 ? w.arguments[0] : 0;
  if (mode == 1) w.rip_commands = false;
  if (mode == 2) w.rip_commands = true;
}

void run_sequence(const RipCanvas& screen, RipTextWindow& w, char final) {
  // While the window is hidden only the colors are followed, so that they are right when it is
  // shown again; private sequences are read but not run.
  if (w.private_sequence || (!w.shown && final != 'm')) return;
  const std::uint8_t bg = background_of(w);
  switch (final) {
    case 'm':
      select_graphic_rendition(w);
      break;
    case 'H':
    case 'f':
      // The sequence gives row then column, from 1, and move_text_cursor takes column then row,
      // from 0: ESC[5;10H becomes column 9, row 4 of the window.
      move_text_cursor(w, argument(w, 1, 1) - 1, argument(w, 0, 1) - 1);
      break;
    case 'A':
      w.row = std::max(w.top, w.row - argument(w, 0, 1));
      break;
    case 'B':
      // Unlike a line feed, this stops at the bottom row without scrolling.
      w.row = std::min(w.bottom, w.row + argument(w, 0, 1));
      break;
    case 'C':
      w.column = std::min(w.right, w.column + argument(w, 0, 1));
      w.past_margin = false;
      break;
    case 'D':
      w.column = std::max(w.left, w.column - argument(w, 0, 1));
      w.past_margin = false;
      break;
    case 'J': {
      const int mode = w.argument_count > 0 ? w.arguments[0] : 0;
      if (mode == 2) {
        clear_cells(screen, w, w.left, w.top, w.right, w.bottom, bg);
        move_text_cursor(w, 0, 0);
      } else if (mode == 0) {
        // The rest of the cursor's row goes first, then the full rows below. On the bottom row
        // there are none, and the test avoids a rectangle whose top lies under its bottom.
        clear_cells(screen, w, w.column, w.row, w.right, w.row, bg);
        if (w.row < w.bottom) clear_cells(screen, w, w.left, w.row + 1, w.right, w.bottom, bg);
      } else if (mode == 1) {
        if (w.row > w.top) clear_cells(screen, w, w.left, w.top, w.right, w.row - 1, bg);
        clear_cells(screen, w, w.left, w.row, w.column, w.row, bg);
      }
      break;
    }
    case 'K': {
      const int mode = w.argument_count > 0 ? w.arguments[0] : 0;
      // Mode 0 clears from the cursor to the right edge, mode 1 from the left edge through the
      // cursor, and other modes the whole row.
      const int from = mode == 0 ? w.column : w.left;
      const int to = mode == 1 ? w.column : w.right;
      clear_cells(screen, w, from, w.row, to, w.row, bg);
      break;
    }
    case 's':
      w.saved_column = w.column;
      w.saved_row = w.row;
      break;
    case 'u':
      // The saved position is in screen cells and the window may have been redefined since, so it
      // is clamped to the present bounds.
      w.column = std::clamp(w.saved_column, w.left, w.right);
      w.row = std::clamp(w.saved_row, w.top, w.bottom);
      w.past_margin = false;
      break;
    default:
      break;
  }
}

// Clears to color 0, where ESC[2J uses the window's current background.
void clear_window(const RipCanvas& screen, RipTextWindow& w) {
  if (!w.shown) return;
  clear_cells(screen, w, w.left, w.top, w.right, w.bottom, 0);
  move_text_cursor(w, 0, 0);
}

// Reads one byte of an ANSI sequence, and runs the sequence at its final byte. False when the
// byte ended the sequence without belonging to it, so it is text after all.
bool read_escape(const RipCanvas& screen, RipTextWindow& w, char c) {
  if (w.escape_state == kAfterEscape) {
    if (c == '[') {
      w.escape_state = kInSequence;
      w.argument_count = 0;
      w.arguments.fill(0);
      w.private_sequence = false;
    } else {
      // Only sequences opened with '[' are followed; any other byte after ESC is swallowed with
      // it.
      w.escape_state = kNoEscape;
    }
    return true;
  }
  if (c >= '0' && c <= '9') {
    if (w.argument_count == 0) w.argument_count = 1;
    if (w.argument_count <= kRipAnsiMaxArguments) {
      int& value = w.arguments[static_cast<std::size_t>(w.argument_count - 1)];
      // Digits build the value from the left: '1' then '2' gives 1 * 10 + 2 = 12.
      value = std::min(value * 10 + (c - '0'), kAnsiMaxArgument);
    }
    return true;
  }
  if (c == ';') {
    if (w.argument_count == 0) w.argument_count = 1;
    // The count may go one past kRipAnsiMaxArguments. Digits of a surplus argument are then
    // skipped instead of being added to the last one kept, and the count is cut back before the
    // sequence runs.
    if (w.argument_count <= kRipAnsiMaxArguments) ++w.argument_count;
    return true;
  }
  if (c >= '<' && c <= '?') {
    w.private_sequence = true;
    return true;
  }
  // Intermediate bytes, except the '!' that ends the protocol's own sequences.
  if (c >= ' ' && c <= '/' && c != '!') return true;
  w.escape_state = kNoEscape;
  w.argument_count = std::min(w.argument_count, kRipAnsiMaxArguments);
  if (c == '!') {
    if (!w.private_sequence) run_rip_switch(w);
    return true;
  }
  if (c >= '@' && c <= '~') {
    run_sequence(screen, w, c);
    return true;
  }
  // A control byte such as CR breaks off the sequence and then has its usual effect in write_text;
  // an ESC opens a new sequence.
  return false;
}

}  // namespace

void define_text_window(RipTextWindow& window, int x0, int y0, int x1, int y1, bool wrap,
                        int size) {
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    // Four zeros hide the window but leave its bounds, size and cursor in place.
    window.shown = false;
    window.wrap = wrap;
    return;
  }
  const int code = size >= 0 && size < static_cast<int>(kCellSizes.size()) ? size : 0;
  x1 = std::min(x1, last_column(code));
  y1 = std::min(y1, last_row(code));
  // A window reaching past the screen has been trimmed by now; one with no cell left is ignored
  // and the old window stays.
  if (x0 > x1 || y0 > y1) return;
  // Defining the window already shown changes only its wrapping, so text goes on from where the
  // cursor stands. A hidden window never counts as the same, so it returns with the cursor in its
  // top left cell.
  const bool same = window.shown && window.left == x0 && window.top == y0 && window.right == x1 &&
                    window.bottom == y1 && window.size == code;
  window.wrap = wrap;
  if (same) return;
  window.shown = true;
  window.left = x0;
  window.top = y0;
  window.right = x1;
  window.bottom = y1;
  window.size = code;
  window.column = x0;
  window.row = y0;
  window.past_margin = false;
}

// Restores colors, bounds, wrapping and cursor; 8x8 cells give columns 0 to 79 and rows 0 to 42.
// The escape state, the saved cursor and `rip_commands` are not touched, and nothing is erased.
void reset_text_window(RipTextWindow& window) {
  const RipTextWindow fresh;
  window.ansi_foreground = fresh.ansi_foreground;
  window.ansi_background = fresh.ansi_background;
  window.bold = fresh.bold;
  window.reverse = fresh.reverse;
  window.left = 0;
  window.top = 0;
  window.size = 0;
  window.right = last_column(0);
  window.bottom = last_row(0);
  window.wrap = true;
  window.shown = true;
  window.column = 0;
  window.row = 0;
  window.past_margin = false;
}

void write_text(RipScreen& on, RipTextWindow& window, std::string_view text, std::uint64_t* work) {
  const RipCanvas screen{&on, kRipFullScreen, work};
  for (const char c : text) {
    if (window.escape_state != kNoEscape && read_escape(screen, window, c)) continue;
    if (c == kEscapeByte) {
      window.escape_state = kAfterEscape;
      continue;
    }
    // This comes after the escape handling, so color sequences and the RIP switch still work in a
    // hidden window while its text is dropped.
    if (!window.shown) continue;
    switch (c) {
      case '\0':
      case '\a':
        break;
      case '\r':
        window.column = window.left;
        window.past_margin = false;
        break;
      case '\n':
        line_feed(screen, window);
        break;
      case '\b':
        // Past the margin the cursor already stands on the last cell, so backspace only cancels
        // the flag, and the next character replaces that cell.
        if (window.past_margin) {
          window.past_margin = false;
        } else if (window.column > window.left) {
          --window.column;
        }
        break;
      case '\t':
        // Tab stops count from the window's left edge: with left 5, column 9 goes to 5 + 8 = 13.
        // The cells passed over are not painted.
        window.column =
            std::min(window.right,
                     window.left + ((window.column - window.left) / kTabWidth + 1) * kTabWidth);
        break;
      case '\f':
        clear_window(screen, window);
        break;
      default:
        put_glyph(screen, window, static_cast<unsigned char>(c));
        break;
    }
  }
}

void erase_text_window(RipScreen& screen, RipTextWindow& window, std::uint64_t* work) {
  clear_window({&screen, kRipFullScreen, work}, window);
}

// Includes the cell under the cursor, clears to color 0 whatever the text background, and leaves
// the cursor where it is.
void erase_to_line_end(RipScreen& screen, const RipTextWindow& window, std::uint64_t* work) {
  if (!window.shown) return;
  clear_cells({&screen, kRipFullScreen, work}, window, window.column, window.row, window.right,
              window.row, 0);
}

// Column and row count from the window's corner: with left 10 and right 20, column 15 would be 25
// and is clamped to 20.
void move_text_cursor(RipTextWindow& window, int column, int row) {
  window.column = std::clamp(window.left + column, window.left, window.right);
  window.row = std::clamp(window.top + row, window.top, window.bottom);
  window.past_margin = false;
}

// Inverts the cursor's whole cell: exclusive-or with 15 turns color 1 into 14, so a glyph under it
// still shows. A second call at the same place would undo the first, so it belongs after the last
// text.
void draw_text_cursor(RipScreen& screen, const RipTextWindow& window) {
  if (!window.shown) return;
  const CellSize& cell = cell_size(window.size);
  const RipCanvas canvas{&screen, kRipFullScreen};
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) {
      plot(canvas, window.column * cell.width + x, window.row * cell.height + y, kCursorColor,
           RipWriteMode::exclusive_or);
    }
  }
}

}  // namespace nuvik::preview
