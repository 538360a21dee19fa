// The interpreter: small RIP files and the pixels they must give.
#include "preview/rip_render.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "preview/rip_font_8x8.h"
#include "preview/rip_screen_support.h"

namespace {

using nuvik::preview::kRipHeight;
using nuvik::preview::kRipWidth;
using nuvik::preview::Rgb;
using nuvik::preview::RipReport;
using nuvik::preview::RipScreen;
using preview_test::Painted;

#define CRLF "\r\n"
// Hides the text window, so that no cursor is drawn and only the commands paint, and takes up
// white (a terminal starts with its pen in color 0).
#define NO_TEXT "!|w0000000000|c0F" CRLF

std::unique_ptr<RipScreen> render(std::string_view rip, RipReport* report = nullptr) {
  auto screen = std::make_unique<RipScreen>();
  nuvik::preview::render_rip(rip, *screen, report);
  return screen;
}

int count_color(const RipScreen& s, std::uint8_t color) {
  int n = 0;
  for (const auto pixel : s.pixels) n += pixel == color ? 1 : 0;
  return n;
}

Painted painted(const RipScreen& s) { return preview_test::painted_box(s); }

struct ShapeRow {
  const char* what;
  std::string rip;
  int left, top, right, bottom, count;
};

// Where each primitive paints: its bounding box and how many pixels.
TEST(RipRender, PaintsEachPrimitiveWhereItBelongs) {
  const ShapeRow rows[] = {
      {"pixel", NO_TEXT "!|X0A0B", 10, 11, 10, 11, 1},
      {"line, both ends", NO_TEXT "!|L0A0B0J0B", 10, 11, 19, 11, 10},
      {"thick line is three across", NO_TEXT "!|=00000003|L0A0B0J0B", 10, 10, 19, 12, 30},
      {"dotted line", NO_TEXT "!|=01000001|L00007000", 2, 0, 251, 0, 126},
      // A custom pattern is laid from its low bit, as the terminal draws it.
      {"custom line pattern", NO_TEXT "!|=041BLC01|L00007000", 4, 0, 252, 0, 125},
      {"rectangle", NO_TEXT "!|R0A0A0J0J", 10, 10, 19, 19, 36},
      {"bar, corners inclusive", NO_TEXT "!|B0J0J0A0A", 10, 10, 19, 19, 100},
      {"bar in pattern 0 paints nothing", NO_TEXT "!|S000F|B0A0A0J0J", 640, 350, -1, -1, 0},
      // A circle of radius 10 is 7 pixels tall each way: 10 times the aspect, truncated.
      {"circle, flattened for the screen", NO_TEXT "!|C2S2S0A", 90, 93, 110, 107, -1},
      {"oval", NO_TEXT "!|O2S2S00A00K05", 80, 95, 120, 105, -1},
      {"arc, upper half", NO_TEXT "!|A2S2S00500A", 90, 93, 110, 100, -1},
      {"equal angles draw nothing", NO_TEXT "!|A2S2S10100A", 640, 350, -1, -1, 0},
      {"filled oval", NO_TEXT "!|o2S2S0A05", 90, 95, 110, 105, -1},
      // A curve of one segment is a line from its first point to its last; a curve ignores XOR.
      {"curve of one segment", NO_TEXT "!|Z0A0B0Z0Z1Z001Z0B01", 10, 11, 71, 11, 62},
      {"curve drawn twice in XOR", NO_TEXT "!|W01|Z0A0B0Z0Z1Z001Z0B01|Z0A0B0Z0Z1Z001Z0B01", 10, 11,
       71, 11, 62},
      {"polygon", NO_TEXT "!|P030A0A0J0A0A0J", 10, 10, 19, 19, -1},
      {"polyline stays open", NO_TEXT "!|l030A0A0J0A0J0J", 10, 10, 19, 19, 19},
      {"text", NO_TEXT "!|@0A0B\xdb\xdb", 10, 11, 25, 18, 128},
      {"text at size 2", NO_TEXT "!|Y00000200|@0A0B\xdb", 10, 11, 25, 26, 256},
      {"text after text", NO_TEXT "!|@0A0B\xdb|T\xdb", 10, 11, 25, 18, 128},
      {"move then text", NO_TEXT "!|m0A0B|T\xdb", 10, 11, 17, 18, 64},
      {"viewport: coordinates from its corner", NO_TEXT "!|v0A0A1E1E|X0000", 10, 10, 10, 10, 1},
      {"viewport clips", NO_TEXT "!|v0A0A1E1E|B0000ZZZZ", 10, 10, 50, 50, 41 * 41},
      {"viewport off draws nothing", NO_TEXT "!|v00000000|B0000ZZZZ", 640, 350, -1, -1, 0},
      {"erase view", NO_TEXT "!|B0000ZZZZ|v0A0A1E1E|E", 0, 0, 639, 349, 640 * 350 - 41 * 41},
      {"clipboard copy and paste", NO_TEXT "!|B0A0A0J0J|1C0A0A0J0J0|1P1E1E000", 10, 10, 59, 59,
       200},
      {"paste in XOR over itself clears it", NO_TEXT "!|B0A0A0J0J|1C0A0A0J0J0|1P0A0A010", 640, 350,
       -1, -1, 0},
      {"paste in OR keeps what is there", NO_TEXT "!|B0A0A0J0J|1C0A0A0J0J0|1P0A0A020", 10, 10, 19,
       19, 100},
      // A filled oval whose center is on the viewport's left edge: nothing left of the edge.
      {"filled oval cut at the viewport's left edge", NO_TEXT "!|v2S0AHR9P|o00140K0A", 100, 40, 120,
       60, -1},
      {"paste off the screen's edge is not made", NO_TEXT "!|B0A0A0J0J|1C0A0A0J0J0|1PHZ00000", 10,
       10, 19, 19, 100},
      {"region copy, whole bytes across", NO_TEXT "!|B0A0A0J0J|1G000A0J0J001E", 10, 10, 19, 59,
       200},
      {"everything outside the screen is cut",
       NO_TEXT "!|=00000003|LZZZZ0000|CZZZZZZ|oZZ00ZZZZ|B00ZZZZ00", 0, 0, 639, 349, -1},
  };
  for (const ShapeRow& row : rows) {
    SCOPED_TRACE(row.what);
    const auto screen = render(row.rip);
    const Painted p = painted(*screen);
    EXPECT_EQ(p.left, row.left);
    EXPECT_EQ(p.top, row.top);
    EXPECT_EQ(p.right, row.right);
    EXPECT_EQ(p.bottom, row.bottom);
    if (row.count >= 0) {
      EXPECT_EQ(p.count, row.count);
    }
  }
}

std::vector<std::pair<int, int>> pixels_of(const RipScreen& s) {
  std::vector<std::pair<int, int>> set;
  for (int y = 0; y < kRipHeight; ++y) {
    for (int x = 0; x < kRipWidth; ++x) {
      if (s.at(x, y) != 0) set.emplace_back(x, y);
    }
  }
  return set;
}

// The terminal steps a line from its upper end and takes the short step on an exact half, so a
// line drawn either way round gives the same pixels; a line cut by the viewport is drawn
// between its cut ends, which the terminal works out with the uncut line's slope.
TEST(RipRender, DrawsLinesAsTheTerminalDoes) {
  const char* const ties[][2] = {
      {"L0C0U0E0V", "L0E0V0C0U"},  // 2:1, an exact half
      {"L400U410Y", "L410Y400U"},  // 1:4
      {"L00000A05", "L0A050000"},  // 10:5
      {"L0A000005", "L00050A00"},  // 10:5 the other slope
  };
  for (const auto& [one, other] : ties) {
    SCOPED_TRACE(one);
    EXPECT_EQ(pixels_of(*render(NO_TEXT "!|" + std::string(one))),
              pixels_of(*render(NO_TEXT "!|" + std::string(other))));
  }
  const std::vector<std::pair<int, int>> tie = {{12, 30}, {13, 31}, {14, 31}};
  EXPECT_EQ(pixels_of(*render(NO_TEXT "!|L0E0V0C0U")), tie);
  // (155,269) to (510,275) leaves the viewport (150,70)-(490,270) through its right side and
  // then its bottom: the cut end is (195,270), not where the line meets the bottom (214).
  const auto cut = render(NO_TEXT "!|v461YDM7I|L055JA05P");
  const Painted p = painted(*cut);
  EXPECT_EQ(p.left, 155);
  EXPECT_EQ(p.right, 195);
  EXPECT_EQ(cut->at(195, 270), 15);
  EXPECT_EQ(cut->at(174, 269), 15);
  EXPECT_EQ(cut->at(175, 270), 15);
}

TEST(RipRender, FillsWithPatternsAndFloods) {
  // Light hatch (pattern 7) in red over a bar: the first row solid, then one pixel in four.
  auto screen = render(NO_TEXT "!|S070C|B00000707");
  EXPECT_EQ(screen->at(3, 0), 12);
  EXPECT_EQ(screen->at(0, 1), 12);
  EXPECT_EQ(screen->at(1, 1), 0);
  EXPECT_EQ(count_color(*screen, 12), 2 * 8 + 6 * 2);
  // A flood fill stops at its border color and leaves the border as it is.
  screen = render(NO_TEXT "!|c0F|R0A0A0J0J|S010E|F0F0F0F");
  EXPECT_EQ(count_color(*screen, 14), 8 * 8);
  EXPECT_EQ(count_color(*screen, 15), 4 * 9);
  // Started on the border color it does nothing; with no border it fills the viewport.
  screen = render(NO_TEXT "!|c0F|R0A0A0J0J|S010E|F0A0A0F");
  EXPECT_EQ(count_color(*screen, 14), 0);
  screen = render(NO_TEXT "!|v00001E1E|S0109|F050505");
  EXPECT_EQ(count_color(*screen, 9), 51 * 51);
  // A wall across the screen at y = 5 with a gap: a gap of one pixel in the screen's first column
  // holds, as in the terminal; the same gap mid-screen, or two pixels at the edge, let it through.
  constexpr int kScreen = kRipWidth * kRipHeight;
  const std::pair<const char*, int> walls[] = {
      {"!|c0F|L0105HR05|S010E|F050A0F", kRipWidth * (kRipHeight - 6)},
      {"!|c0F|L00052R05|L2T05HR05|S010E|F050A0F", kScreen - (kRipWidth - 1)},
      {"!|c0F|L0205HR05|S010E|F050A0F", kScreen - (kRipWidth - 2)},
  };
  for (const auto& [rip, filled] : walls) {
    SCOPED_TRACE(rip);
    EXPECT_EQ(count_color(*render(NO_TEXT + std::string(rip)), 14), filled);
  }
  // A filled polygon: inside and outline.
  screen = render(NO_TEXT "!|c0F|S010E|p040A0A0J0A0J0J0A0J");
  EXPECT_EQ(count_color(*screen, 14), 8 * 8);
  EXPECT_EQ(count_color(*screen, 15), 36);
}

struct PixelRow {
  const char* what;
  std::string rip;
  int x, y;
  int color;
};

// As the terminal starts and as a reset leaves it: the color command's color stays (15 at the
// start) but lines, outlines and text draw in 0 until a color command, a filled oval or polygon,
// a pie slice or a curve takes the color up; fills are solid 7; line style, write mode and text
// window colors go back to their start. Each row draws a grey bar (the default fill) first and
// then reads one pixel.
TEST(RipRender, StartsAndResetsAsTheTerminal) {
  const std::string bar = "!|w0000000000|B0000HR9P|";
  const PixelRow rows[] = {
      {"a fill at the start", bar + "X0000", 5, 5, 7},
      {"a line at the start", bar + "L00050A05", 5, 5, 0},
      {"a line after a color", bar + "c0E|L00050A05", 5, 5, 14},
      {"a line after a reset", "!|c0E|*|w0000000000|B0000HR9P|L00050A05", 5, 5, 0},
      {"a fill after a reset", "!|S0104|*|w0000000000|B0000HR9P", 5, 5, 7},
      {"a curve takes the color up", "!|c0E|*|w0000000000|B0000HR9P|Z000500050005000501", 0, 5, 14},
      {"and so does a filled oval", "!|c0E|*|w0000000000|B0000HR9P|o5050101|L00050A05", 5, 5, 14},
      {"a thick line after a reset", "!|=00000003|*|w0000000000|c0E|L00050A05", 5, 6, 0},
      // Drawn twice in XOR the line would be gone again.
      {"copy after a reset", "!|W01|*|w0000000000|c0E|L00050A05|L00050A05", 5, 5, 14},
      {"text after a reset", "\x1b[35m!|*" CRLF "A", 1, 1, 15},
      {"text after ESC[0m", "!|*" CRLF "\x1b[0mA", 1, 1, 7},
  };
  for (const PixelRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(render(row.rip)->at(row.x, row.y), row.color);
  }
}

TEST(RipRender, ExclusiveOrDrawsTwiceToNothing) {
  const auto once = render(NO_TEXT "!|W01|c0F|L0000ZZ00|@0A0Axy");
  EXPECT_GT(count_color(*once, 15), 0);
  const auto twice = render(NO_TEXT "!|W01|c0F|L0000ZZ00|L0000ZZ00|@0A0Axy|@0A0Axy");
  EXPECT_EQ(painted(*twice).count, 0);
}

TEST(RipRender, PaletteCommands) {
  auto screen = render(NO_TEXT "!|a0F04");
  EXPECT_EQ(screen->palette[15], (Rgb{170, 0, 0}));
  EXPECT_EQ(screen->palette[14], (Rgb{255, 255, 85}));
  screen = render(NO_TEXT "!|Q1R1Q1P1O1N1M1L1K0K07050403020100");
  EXPECT_EQ(screen->palette[0], (Rgb{255, 255, 255}));
  EXPECT_EQ(screen->palette[6], (Rgb{85, 85, 255}));
  EXPECT_EQ(screen->palette[9], (Rgb{170, 170, 170}));
  EXPECT_EQ(screen->palette[15], (Rgb{0, 0, 0}));
  // Reset brings the default palette back and clears the screen.
  screen = render(NO_TEXT "!|a0F04|B0000ZZZZ|*|w0000000000");
  EXPECT_EQ(screen->palette[15], (Rgb{255, 255, 255}));
  EXPECT_EQ(painted(*screen).count, 0);
  // The default palette is the one the terminal's screenshots show.
  const Rgb ega[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                       {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                       {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                       {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  screen = render("");
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(screen->palette[i], ega[i]) << i;
}

TEST(RipRender, TextOutsideCommandLinesGoesToTheTextWindow) {
  // Text before the reset is cleared with the screen; the footer after the scene lands in the
  // window, and the cursor stands under it. The line ends of command lines move nothing.
  const auto screen = render("Header" CRLF "!|*|w0010271610|c0F" CRLF "!|#|#|#" CRLF "Footer" CRLF);
  const auto& glyph = nuvik::preview::kRipFont8x8['F'];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = ((glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1U) != 0;
      EXPECT_EQ(screen->at(x, 288 + y), set ? 15 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(screen->at(0, 296), 15);  // the cursor, a row lower
  EXPECT_EQ(screen->at(7, 303), 15);
  const Painted p = painted(*screen);
  EXPECT_EQ(p.top, 288);
  EXPECT_EQ(p.bottom, 303);
  // With RIP switched off, a command line is text too.
  const auto off = render("\x1b[1!" CRLF "!|B0000ZZZZ" CRLF);
  EXPECT_EQ(off->at(2, 9), 15);  // a pixel of the '!' on the second row
  EXPECT_LT(painted(*off).count, 16 * 64);
  const auto on = render("\x1b[1!" CRLF "\x1b[2!" CRLF "!|B0000ZZZZ" CRLF);
  // The bar in the default fill (solid 7), and the cursor's cell inverted on it.
  EXPECT_EQ(count_color(*on, 7), kRipWidth * kRipHeight - 64);
  EXPECT_EQ(count_color(*on, 7 ^ 15), 64);
}

TEST(RipRender, ListsSkippedCommandsOnce) {
  RipReport report;
  render(NO_TEXT "!|k|k00|1Z|c0F|\x01|1R00000000scene.rip|1R00000000scene.rip", &report);
  const std::vector<std::string> expected = {"k", "1Z", "\\x01", "1R"};
  EXPECT_EQ(report.skipped_commands, expected);
  // Drawn commands, the ones with nothing to draw and empty ones are not listed; nor is a font
  // style, whether the font is at hand or not.
  render(NO_TEXT "!|1K|*|1M00001122331100000x|#||1B0000020074030E000F080000000F07000000|Y01000100",
         &report);
  EXPECT_TRUE(report.skipped_commands.empty());
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Short lines of text that scroll the full-screen text window once each past its last row.
std::string numbered_lines(int count) {
  std::string out = "!|*" CRLF;
  for (int i = 0; i < count; ++i) out += "line " + std::to_string(i) + CRLF;
  return out;
}

struct WorkRow {
  const char* what;
  std::string rip;
  std::uint64_t max_work;
  bool stops;
};

// Streams that would keep the renderer busy for seconds stop at the work limit, whatever
// primitive they repeat; most rows use a limit of a few screens so that they stay quick, and the
// others hold the real limit to stopping a stream just past it and not a scene's worth, nor
// thousands of lines of scrolling text. The
// last command of each puts a yellow pixel in the corner, there only when the drawing got that
// far.
TEST(RipRender, StopsDrawingPastItsWorkLimit) {
  constexpr std::uint64_t kScreen = std::uint64_t{kRipWidth} * kRipHeight;
  constexpr std::uint64_t kFew = 20 * kScreen;
  constexpr std::uint64_t kLimit = nuvik::preview::kRipMaxWork;
  constexpr auto kLimitScreens = static_cast<int>(kLimit / kScreen);
  const std::string last = "!|c0E|X0000" CRLF;
  const WorkRow rows[] = {
      {"patterned flood fills", NO_TEXT "!|S0301" + repeated("|F00000E", 30) + CRLF, kFew, true},
      {"pastes of the whole screen", NO_TEXT "!|1C0000HR9P" + repeated("|1P000001", 60) + CRLF,
       kFew, true},
      {"partial arcs", NO_TEXT "!" + repeated("|A8R4U00508A", 300) + CRLF, kFew, true},
      {"curves of many segments", NO_TEXT "!" + repeated("|Z0000HR9P00009PHRZZ", 300) + CRLF, kFew,
       true},
      {"text scrolling the whole window", repeated("\n", 2000), kFew, true},
      {"a megabyte of line feeds", std::string(std::size_t{1} << 20, '\n'), kLimit, true},
      {"300 lines of text", numbered_lines(300), kLimit, false},
      {"3000 lines of text", numbered_lines(3000), kLimit, false},
      {"full-screen bars", NO_TEXT "!" + repeated("|B0000HR9P", kLimitScreens + 10) + CRLF, kLimit,
       true},
      {"twenty fills", NO_TEXT "!|S0301" + repeated("|F00000E", 20) + CRLF, kLimit, false},
  };
  for (const WorkRow& row : rows) {
    SCOPED_TRACE(row.what);
    RipReport report;
    auto screen = std::make_unique<RipScreen>();
    nuvik::preview::render_rip(row.rip + last, *screen, &report, row.max_work);
    EXPECT_EQ(report.stopped_for_work, row.stops);
    EXPECT_EQ(screen->at(0, 0) == 14, !row.stops);
  }
}

}  // namespace
