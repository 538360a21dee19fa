#include "preview/rip_text_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "preview/rip_font_8x8.h"

namespace {

using nuvik::preview::RipScreen;
using nuvik::preview::RipTextWindow;

#define ESC "\x1b"
#define CRLF "\r\n"

struct WindowDefinition {
  int x0, y0, x1, y1;
  bool wrap;
};

constexpr WindowDefinition kWholeScreen = {0, 0, 79, 42, true};
// The window our RIP bulletins set: the seven rows under the chart.
constexpr WindowDefinition kFooter = {0, 36, 79, 42, true};
constexpr WindowDefinition kNarrowNoWrap = {2, 3, 11, 5, false};

struct CursorRow {
  const char* what;
  WindowDefinition window;
  std::string input;
  int column, row;
};

TEST(RipTextWindow, MovesTheCursorAsATerminalDoes) {
  const std::string full_line(80, 'x');
  const CursorRow rows[] = {
      {"text", kWholeScreen, "ab", 2, 0},
      {"CR LF", kWholeScreen, "ab" CRLF, 0, 1},
      {"CR alone", kWholeScreen, "ab\rc", 1, 0},
      {"LF keeps the column", kWholeScreen, "ab\n", 2, 1},
      {"a full line wraps at once", kWholeScreen, full_line, 0, 1},
      {"so CR LF after it leaves an empty line", kWholeScreen, full_line + CRLF, 0, 2},
      {"BS stops at the margin", kWholeScreen, "a\b\b\b", 0, 0},
      {"TAB", kWholeScreen, "a\tb", 9, 0},
      {"the window's corner", kFooter, "", 0, 36},
      {"footer text", kFooter, "Hot files today" CRLF, 0, 37},
      {"the last row scrolls", kFooter,
       "1" CRLF "2" CRLF "3" CRLF "4" CRLF "5" CRLF "6" CRLF "7" CRLF "8" CRLF "9" CRLF, 0, 42},
      {"no wrap: text past the margin is dropped", kNarrowNoWrap, "0123456789AB", 11, 3},
      {"no wrap: CR comes back", kNarrowNoWrap, "0123456789AB\rx", 3, 3},
      {"no wrap: line feeds end on the last row", kNarrowNoWrap, "\n\n\n\n\n", 2, 5},
      {"ANSI position, 1-based in the window", kFooter, ESC "[3;10H", 9, 38},
      {"ANSI position kept in the window", kFooter, ESC "[99;99H", 79, 42},
      {"ANSI moves", kWholeScreen, ESC "[5B" ESC "[7C" ESC "[2A" ESC "[D", 6, 3},
      {"ANSI save and restore", kWholeScreen, "ab" ESC "[s" CRLF "c" ESC "[u", 2, 0},
      {"ANSI clear homes", kFooter, "abc" ESC "[2J", 0, 36},
      {"colors move nothing", kWholeScreen, ESC "[1;31mHot" ESC "[0m", 3, 0},
      {"an unknown sequence is dropped", kWholeScreen, ESC "[?25h" ESC "[1!" ESC "x", 0, 0},
  };
  for (const CursorRow& row : rows) {
    SCOPED_TRACE(row.what);
    auto screen = std::make_unique<RipScreen>();
    RipTextWindow window;
    const WindowDefinition& w = row.window;
    nuvik::preview::define_text_window(window, w.x0, w.y0, w.x1, w.y1, w.wrap, 0);
    nuvik::preview::write_text(*screen, window, row.input);
    EXPECT_EQ(window.column, row.column);
    EXPECT_EQ(window.row, row.row);
  }
}

// Whether the 8x8 cell at (column, row) shows `code` in `color` on palette entry 0.
bool cell_shows(const RipScreen& screen, int column, int row, unsigned char code,
                std::uint8_t color) {
  const auto& glyph = nuvik::preview::kRipFont8x8[code];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = ((glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1U) != 0;
      if (screen.at(column * 8 + x, row * 8 + y) != (set ? color : 0)) return false;
    }
  }
  return true;
}

TEST(RipTextWindow, DrawsGlyphsInAnsiColors) {
  auto screen = std::make_unique<RipScreen>();
  RipTextWindow window;
  nuvik::preview::write_text(*screen, window, "A" ESC "[1;31mB" ESC "[0mC" ESC "[34mD");
  // Bright white before any color sequence, light gray after ESC[0m.
  EXPECT_TRUE(cell_shows(*screen, 0, 0, 'A', 15));
  EXPECT_TRUE(cell_shows(*screen, 1, 0, 'B', 12));  // bright red
  EXPECT_TRUE(cell_shows(*screen, 2, 0, 'C', nuvik::preview::kRipDefaultTextColor));
  EXPECT_TRUE(cell_shows(*screen, 3, 0, 'D', 1));  // ANSI blue is EGA entry 1
  // A sequence split between two writes still works.
  nuvik::preview::write_text(*screen, window, ESC "[3");
  nuvik::preview::write_text(*screen, window, "2mE");
  EXPECT_TRUE(cell_shows(*screen, 4, 0, 'E', 2));
  // Reverse video is black on light gray whatever the colors; bold brightens the black.
  nuvik::preview::write_text(*screen, window, ESC "[32;1;7m\xdb" ESC "[0m");
  EXPECT_EQ(screen->at(5 * 8, 0), 8);
  nuvik::preview::write_text(*screen, window, ESC "[7m ");
  EXPECT_EQ(screen->at(6 * 8, 0), 7);
}

TEST(RipTextWindow, ScrollsOnlyItsOwnRows) {
  auto screen = std::make_unique<RipScreen>();
  // Something above the window that scrolling must leave alone.
  screen->pixels[0] = 9;
  RipTextWindow window;
  nuvik::preview::define_text_window(window, 0, 36, 79, 42, true, 0);
  nuvik::preview::write_text(*screen, window, "A\r\na\r\nB\r\nb\r\nG\r\ng\r\nS\r\ni");
  // Eight lines in seven rows: "A" scrolled out, "a" on the top row, "i" on the last.
  EXPECT_TRUE(cell_shows(*screen, 0, 36, 'a', 15));
  EXPECT_TRUE(cell_shows(*screen, 0, 42, 'i', 15));
  EXPECT_TRUE(cell_shows(*screen, 0, 35, ' ', 15));
  EXPECT_EQ(screen->pixels[0], 9);
}

// A window that does not wrap cuts its lines at the margin and still scrolls on a line feed.
TEST(RipTextWindow, ScrollsWithoutWrapping) {
  auto screen = std::make_unique<RipScreen>();
  RipTextWindow window;
  nuvik::preview::define_text_window(window, 2, 3, 11, 5, false, 0);
  nuvik::preview::write_text(*screen, window, "A" CRLF "Bbbbbbbbbbbbbbbb" CRLF "a" CRLF "G");
  EXPECT_TRUE(cell_shows(*screen, 2, 3, 'B', 15));
  EXPECT_TRUE(cell_shows(*screen, 11, 3, 'b', 15));
  EXPECT_TRUE(cell_shows(*screen, 12, 3, ' ', 15));  // cut at the margin
  EXPECT_TRUE(cell_shows(*screen, 2, 4, 'a', 15));
  EXPECT_TRUE(cell_shows(*screen, 2, 5, 'G', 15));
}

TEST(RipTextWindow, KeepsOrRefusesDefinitions) {
  RipTextWindow window;
  nuvik::preview::write_text(*std::make_unique<RipScreen>(), window, "abc");
  // The same corners again keep the cursor; others move it to their corner.
  nuvik::preview::define_text_window(window, 0, 0, 79, 42, false, 0);
  EXPECT_EQ(window.column, 3);
  EXPECT_FALSE(window.wrap);
  nuvik::preview::define_text_window(window, 5, 6, 20, 10, true, 0);
  EXPECT_EQ(window.column, 5);
  EXPECT_EQ(window.row, 6);
  // Crossed corners are refused; corners past the screen are cut to it.
  nuvik::preview::define_text_window(window, 30, 6, 20, 10, true, 0);
  EXPECT_EQ(window.left, 5);
  nuvik::preview::define_text_window(window, 70, 40, 1295, 1295, true, 0);
  EXPECT_EQ(window.right, 79);
  EXPECT_EQ(window.bottom, 42);
  // All zero hides the window: text draws nothing.
  nuvik::preview::define_text_window(window, 0, 0, 0, 0, true, 0);
  auto screen = std::make_unique<RipScreen>();
  nuvik::preview::write_text(*screen, window, "hidden");
  nuvik::preview::draw_text_cursor(*screen, window);
  for (const auto pixel : screen->pixels) ASSERT_EQ(pixel, 0);
}

TEST(RipTextWindow, CursorIsTheCellInverted) {
  auto screen = std::make_unique<RipScreen>();
  RipTextWindow window;
  nuvik::preview::define_text_window(window, 0, 36, 79, 42, true, 0);
  nuvik::preview::draw_text_cursor(*screen, window);
  EXPECT_TRUE(cell_shows(*screen, 0, 36, '\xdb', 15));
  int lit = 0;
  for (const auto pixel : screen->pixels) lit += pixel != 0 ? 1 : 0;
  EXPECT_EQ(lit, 64);
}

}  // namespace
