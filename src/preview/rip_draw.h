// EGA drawing for the RIP renderer: copy and XOR pixels, patterned thick lines, arcs, pattern
// fills, 8x8 and stroked text, text cells and screen images, each clipped to a rectangle inside
// the screen so nothing is ever written outside it. Knows nothing of RIP commands.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "preview/rip_render.h"
#include "preview/rip_stroke_font.h"

namespace nuvik::preview {

// Corners inclusive, as the protocol gives them.
struct RipRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RipRect&) const = default;
};

inline constexpr RipRect kRipFullScreen = {0, 0, kRipWidth - 1, kRipHeight - 1};

// The part of `r` inside `clip`, both with their corners in order: empty (left above right or
// top above bottom) when they do not meet.
[[nodiscard]] RipRect intersection(RipRect r, RipRect clip);
// The rectangle between two opposite corners given in any order, cut to `clip`.
[[nodiscard]] RipRect corners_within(RipRect corners, RipRect clip);

struct RipPoint {
  int x = 0, y = 0;
  bool operator==(const RipPoint&) const = default;
};

enum class RipWriteMode { copy, exclusive_or };

// Where a primitive may draw: the screen and a clip rectangle, which the primitive narrows to the
// screen itself (an empty or inverted rectangle draws nothing).
struct RipCanvas {
  RipScreen* screen = nullptr;
  RipRect clip = kRipFullScreen;
  // When set, each primitive adds the work it did, in pixels' worth: every pixel drawn, copied,
  // tested or stepped over, clipped or not, and more for the costlier steps. The interpreter's
  // measure of how much a file has made it draw.
  std::uint64_t* work = nullptr;
  // A primitive whose cost the screen does not bound (text in a stroked font, whose glyphs a file
  // may make of any number of long strokes) stops once the work passes this.
  std::uint64_t work_limit = UINT64_MAX;
};

struct RipPen {
  std::uint8_t color = 15;
  RipWriteMode mode = RipWriteMode::copy;
  // Sixteen pixels, the low bit first from a line's upper end (see draw_line); restarts with
  // each line.
  std::uint16_t pattern = 0xFFFF;
  // 1 or 3 pixels; any other value draws thin.
  int thickness = 1;
};

// Eight rows of eight pixels, high bit left, laid on the screen from its top-left corner. Set
// pixels take `color`, clear ones palette entry 0.
struct RipFill {
  std::array<std::uint8_t, 8> pattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t color = 15;
};

// A rectangle of palette indices taken from the screen (the clipboard of the protocol).
struct RipImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

enum class RipImageMode { copy, exclusive_or, logical_or, logical_and, inverse };

// The largest ellipse radius drawn; the protocol's two-digit numbers end at 1295.
inline constexpr int kRipMaxRadius = 1295;
// Text sizes: each font pixel 1 to 10 screen pixels square.
inline constexpr int kRipMaxFontSize = 10;
// An arc's angles run counterclockwise over this many degrees.
inline constexpr int kRipFullCircle = 360;

// One pixel in the pen's color and mode (pattern and thickness unused).
void plot(RipCanvas canvas, int x, int y, std::uint8_t color, RipWriteMode mode);

// A line from (x0,y0) to (x1,y1), both ends drawn, in the pen's pattern and thickness (a thick
// line is three thin ones side by side, across its main direction). The terminal steps it from
// its upper end whichever end comes first; its pattern starts there too, as for the lines of
// the drawing commands, or at `from` when `pattern_from_start`, as for the lines the terminal
// draws of its own (the frame of a missing icon).
void draw_line(RipCanvas canvas, RipPoint from, RipPoint to, const RipPen& pen,
               bool pattern_from_start = false);

// Fills the rectangle between two opposite corners with the fill pattern (copy mode).
void fill_bar(RipCanvas canvas, RipRect corners, const RipFill& fill);

// The arc of an ellipse around `center` from `start` to `end` degrees, counterclockwise from
// 3 o'clock; end - start of 360 or more is the whole ellipse, equal angles draw nothing. Radii
// above kRipMaxRadius are cut to it; a zero radius gives a line. Drawn in copy mode, thick
// when the pen's thickness is 3; the pattern is not used.
void draw_arc(RipCanvas canvas, RipPoint center, int start, int end, int x_radius, int y_radius,
              const RipPen& pen);

// The point of that ellipse at `angle` degrees (where an arc starts or ends).
RipPoint arc_point(RipPoint center, int angle, int x_radius, int y_radius);

// Fills the inside of the whole ellipse with the fill pattern.
void fill_ellipse(RipCanvas canvas, RipPoint center, int x_radius, int y_radius,
                  const RipFill& fill);

// Fills the slice between the center and the arc from `start` to `end` degrees.
void fill_pie(RipCanvas canvas, RipPoint center, int start, int end, int x_radius, int y_radius,
              const RipFill& fill);

// Fills the inside of the closed polygon with the fill pattern (points inside an even number of
// times stay unfilled). Takes time in points times rows, so callers bound the points.
void fill_polygon(RipCanvas canvas, std::span<const RipPoint> points, const RipFill& fill);

// Fills the area around (x,y) bounded by `border` pixels (or the clip edge) with the fill pattern;
// nothing when (x,y) is outside the clip or of the border color. As in the terminal, the fill
// goes up and down only from columns inside the clip's first and last one. Span by span with
// an explicit stack, which never holds more than twice the pixels of the clip rectangle.
void fill_area(RipCanvas canvas, RipPoint seed, std::uint8_t border, const RipFill& fill);

// The 8x8 glyphs of `text` with their top-left corner at `at`, set pixels only, each font pixel
// `size` screen pixels square (kept to 1 to kRipMaxFontSize); vertical text is turned a quarter
// counterclockwise, stands in the cell left of `at` and reads upwards, its first glyph at the
// bottom of the rows `at.y` on that it takes. Returns how far the text advances along its
// direction.
int draw_text(RipCanvas canvas, RipPoint at, std::string_view text, std::uint8_t color,
              RipWriteMode mode, int size, bool vertical);

// How a stroked font is scaled at a text size: each font unit times `numerator` / `denominator`,
// truncated toward zero (the terminal scales every coordinate and width on its own).
struct RipStrokeScale {
  int numerator = 1, denominator = 1;
  [[nodiscard]] int of(int units) const { return units * numerator / denominator; }
};
[[nodiscard]] RipStrokeScale stroke_scale(int size);

// The height of a stroked font's text cell at a size: from its top to its lowest descender.
[[nodiscard]] int stroke_cell_height(const RipStrokeFont& font, int size);
// How far `text` advances in a stroked font at a size: the sum of its characters' widths, scaled
// once (characters the font lacks count nothing).
[[nodiscard]] int stroke_text_width(const RipStrokeFont& font, std::string_view text, int size);

// `text` in a stroked font at `size` (kept to 1 to kRipMaxFontSize), the top of its cell at `at`
// and its baseline a cell height lower; vertical text is turned a quarter counterclockwise and
// reads upwards from `at` plus the text's width. Each stroke is a one-pixel solid line in
// `color`, drawn as draw_line draws one (cut to the clip first); the write mode and line style
// play no part. Characters the font lacks are not drawn. Drawing stops once the canvas's work
// passes its limit. Returns stroke_text_width.
int draw_stroke_text(RipCanvas canvas, const RipStrokeFont& font, RipPoint at,
                     std::string_view text, std::uint8_t color, int size, bool vertical);

// The rows of a text cell's glyph, top first, each with its leftmost pixel in the bit of the
// cell's width (bit 7 of an 8-pixel row, bit 15 of a 16-pixel one).
inline constexpr int kRipMaxCellRows = 14;
inline constexpr int kRipMaxCellColumns = 16;
using RipCellGlyph = std::array<std::uint16_t, kRipMaxCellRows>;

// One text cell: `width` x `height` pixels (at most kRipMaxCellColumns x kRipMaxCellRows) of
// `background`, with the set bits of `glyph` in `foreground`.
void draw_cell(RipCanvas canvas, RipPoint at, int width, int height, const RipCellGlyph& glyph,
               std::uint8_t foreground, std::uint8_t background);

// Copies a rectangle of the screen (corners clipped to the canvas); empty when nothing is left.
RipImage get_image(RipCanvas canvas, RipRect corners);

// Puts an image with its top-left corner at `at`, combined with what is there by `mode`.
void put_image(RipCanvas canvas, RipPoint at, const RipImage& image, RipImageMode mode);

// Sets every pixel of the rectangle (clipped) to one color.
void clear_rect(RipCanvas canvas, RipRect rect, std::uint8_t color);

// Inverts every pixel of the rectangle (clipped): each color index XOR 15.
void invert_rect(RipCanvas canvas, RipRect rect);

// Moves the pixels of the rectangle up by `rows`, filling the rows that open at its bottom with
// `color` (the text window scrolls this way).
void scroll_up(RipCanvas canvas, RipRect rect, int rows, std::uint8_t color);

}  // namespace nuvik::preview
