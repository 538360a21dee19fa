#include "preview/rip_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>

#include "preview/rip_font_8x8.h"

namespace nuvik::preview {

namespace {

constexpr std::uint8_t kColorMask = 0x0F;
// A thick pen is three pixels across.
constexpr int kThickPen = 3;
// The work budget counts pixels visited; the steps that cost more than setting a pixel in a solid
// run count as the pixels that could be set in the same time: one call of a primitive before its
// first pixel (clipping, setting up), the angle test of a point on a partial arc (an arc
// tangent), working out where a polygon edge crosses a row, and a step along a line or a pixel
// placed on its own (a patterned run, a glyph, a combined paste).
constexpr std::uint64_t kCallWork = 32;
constexpr std::uint64_t kAngleTestWork = 32;
constexpr std::uint64_t kCrossingWork = 8;
constexpr std::uint64_t kStepWork = 2;
// A scroll moves each row of the window with one copy, a block of memory at a time, and clears
// the rows it opens the same way: it counts as a 64th of the pixels it moves, so that a
// window of text scrolling line after line through thousands of lines is drawn whole while a
// file of nothing but line feeds still ends within the render's limit.
constexpr std::uint64_t kScrollShare = 64;
// A stroke point is a seven-bit signed number of font units: no farther than this from its
// glyph's origin.
constexpr int kStrokeReach = 64;

RipRect visible(const RipCanvas& canvas) { return intersection(canvas.clip, kRipFullScreen); }

bool is_empty(const RipRect& r) { return r.left > r.right || r.top > r.bottom; }

bool inside(const RipRect& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

void charge(const RipCanvas& canvas, std::uint64_t work) {
  if (canvas.work != nullptr) *canvas.work += work;
}

// Pixels in a rectangle, none when it is empty.
std::uint64_t area(int left, int top, int right, int bottom) {
  if (left > right || top > bottom) return 0;
  return static_cast<std::uint64_t>(right - left + 1) *
         static_cast<std::uint64_t>(bottom - top + 1);
}

std::uint64_t area(const RipRect& r) { return area(r.left, r.top, r.right, r.bottom); }

std::size_t index_of(int x, int y) {
  return static_cast<std::size_t>(y) * kRipWidth + static_cast<std::size_t>(x);
}

// A pixel known to lie inside the screen.
void put(RipScreen& screen, int x, int y, std::uint8_t color, RipWriteMode mode) {
  std::uint8_t& pixel = screen.pixels[index_of(x, y)];
  pixel = mode == RipWriteMode::exclusive_or
              ? static_cast<std::uint8_t>((pixel ^ color) & kColorMask)
              : static_cast<std::uint8_t>(color & kColorMask);
}

void put_clipped(RipScreen& screen, const RipRect& clip, int x, int y, std::uint8_t color,
                 RipWriteMode mode) {
  if (inside(clip, x, y)) put(screen, x, y, color, mode);
}

std::uint8_t fill_color_at(const RipFill& fill, int x, int y) {
  const unsigned row = fill.pattern[static_cast<std::size_t>(y & 7)];
  return ((row >> (7 - (x & 7))) & 1U) != 0 ? fill.color : std::uint8_t{0};
}

// One color over a run of a row known to lie inside the screen.
void fill_run(RipScreen& screen, int y, int x0, int x1, std::uint8_t color) {
  if (x0 > x1) return;
  const auto row = screen.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(0, y));
  std::fill(row + x0, row + x1 + 1, static_cast<std::uint8_t>(color & kColorMask));
}

// Returns the work it did: the span's clipped length, and one for the row itself.
std::uint64_t fill_span(RipScreen& screen, const RipRect& clip, int y, int x0, int x1,
                        const RipFill& fill) {
  if (y < clip.top || y > clip.bottom) return 1;
  x0 = std::max(x0, clip.left);
  x1 = std::min(x1, clip.right);
  const std::uint8_t bits = fill.pattern[static_cast<std::size_t>(y & 7)];
  // Most fills are solid or empty rows: one run.
  if (bits == 0x00 || bits == 0xFF) {
    fill_run(screen, y, x0, x1, bits == 0 ? std::uint8_t{0} : fill.color);
    return 1 + area(x0, y, x1, y);
  }
  for (int x = x0; x <= x1; ++x) put(screen, x, y, fill_color_at(fill, x, y), RipWriteMode::copy);
  return 1 + kStepWork * area(x0, y, x1, y);
}

// Which sides of `r` a point lies beyond, one bit each in the order the cut looks at them.
constexpr unsigned kLeftOf = 1, kRightOf = 2, kAbove = 4, kBelow = 8;
// A cut moves each end onto at most a vertical and a horizontal side, and one more pair when
// the first cut lands beyond another side; past that the segment is taken as missing.
constexpr int kMaxCuts = 8;

unsigned outside(const RipRect& r, RipPoint p) {
  return (p.x < r.left ? kLeftOf : 0U) | (p.x > r.right ? kRightOf : 0U) |
         (p.y < r.top ? kAbove : 0U) | (p.y > r.bottom ? kBelow : 0U);
}

// Cuts the segment to `r` as the terminal does before it draws a line: while an end lies
// outside, that end (the first one first) moves to where the line meets its first side beyond
// it, in the order left, right, top, bottom. The meeting point is worked out from the moved end
// with the slope of the whole segment as given, truncated toward zero; the terminal takes the
// slope from the uncut ends even when an end has moved already, and its pictures show the
// pixels that gives. False when nothing of the segment is inside.
bool cut_line(const RipRect& r, RipPoint& a, RipPoint& b) {
  const long dx = b.x - a.x, dy = b.y - a.y;
  for (int cut = 0; cut < kMaxCuts; ++cut) {
    const unsigned out_a = outside(r, a), out_b = outside(r, b);
    if ((out_a | out_b) == 0) return true;
    if ((out_a & out_b) != 0) return false;
    RipPoint& end = out_a != 0 ? a : b;
    const unsigned out = out_a != 0 ? out_a : out_b;
    if ((out & (kLeftOf | kRightOf)) != 0) {
      const int edge = (out & kLeftOf) != 0 ? r.left : r.right;
      end.y += static_cast<int>(dy * (edge - end.x) / dx);
      end.x = edge;
    } else {
      const int edge = (out & kAbove) != 0 ? r.top : r.bottom;
      end.x += static_cast<int>(dx * (edge - end.y) / dy);
      end.y = edge;
    }
  }
  return false;
}

// Returns the work it did: the points it stepped over. The terminal steps every line from its
// upper end (the left one on a row), one pixel along the longer axis at a time, and on an exact
// half it takes the step along the shorter one. The pattern starts with its lowest bit at that
// end, or at the end the line was given from when `pattern_from_start`.
std::uint64_t thin_line(RipScreen& screen, const RipRect& clip, RipPoint a, RipPoint b,
                        const RipPen& pen, bool pattern_from_start = false) {
  const bool swapped = b.y < a.y || (b.y == a.y && b.x < a.x);
  if (swapped) std::swap(a, b);
  const bool backwards = swapped && pattern_from_start;
  const int dx = std::abs(b.x - a.x), dy = b.y - a.y;
  const int sx = a.x < b.x ? 1 : -1;
  const bool across = dx >= dy;
  const int major = across ? dx : dy, minor = across ? dy : dx;
  int error = 2 * minor - major;
  int x = a.x, y = a.y;
  for (int step = 0; step <= major; ++step) {
    const auto bit = static_cast<unsigned>((backwards ? major - step : step) & 15);
    if (((pen.pattern >> bit) & 1U) != 0) put_clipped(screen, clip, x, y, pen.color, pen.mode);
    if (error >= 0) {
      if (across) {
        ++y;
      } else {
        x += sx;
      }
      error -= 2 * major;
    }
    error += 2 * minor;
    if (across) {
      x += sx;
    } else {
      ++y;
    }
  }
  return kStepWork * (static_cast<std::uint64_t>(major) + 1);
}

// Calls `emit(dx, dy)` for the points of one quadrant of the ellipse (dx, dy >= 0), from the top
// (0, ry) round to the side (rx, 0), by the midpoint rule in whole numbers.
template <typename Emit>
void ellipse_quadrant(int rx, int ry, Emit emit) {
  if (rx == 0 || ry == 0) {
    for (int x = 0; x <= rx; ++x) emit(x, 0);
    for (int y = 1; y <= ry; ++y) emit(0, y);
    return;
  }
  const std::int64_t a2 = static_cast<std::int64_t>(rx) * rx;
  const std::int64_t b2 = static_cast<std::int64_t>(ry) * ry;
  std::int64_t x = 0, y = ry;
  // Decision values times 4, so the quarter terms stay whole.
  std::int64_t d = 4 * b2 - 4 * a2 * ry + a2;
  while (b2 * x < a2 * y) {
    emit(static_cast<int>(x), static_cast<int>(y));
    ++x;
    if (d < 0) {
      d += 4 * (2 * b2 * x + b2);
    } else {
      --y;
      d += 4 * (2 * b2 * x - 2 * a2 * y + b2);
    }
  }
  d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
  while (y >= 0) {
    emit(static_cast<int>(x), static_cast<int>(y));
    --y;
    if (d > 0) {
      d += 4 * (a2 - 2 * a2 * y);
    } else {
      ++x;
      d += 4 * (2 * b2 * x - 2 * a2 * y + a2);
    }
  }
}

// The arc's angles as a range start <= end < start + 360, or false when it draws nothing; a
// full turn comes back as 0..360.
bool arc_range(int start, int end, int& from, int& to) {
  if (start == end) return false;
  if (end - start >= kRipFullCircle || start - end >= kRipFullCircle) {
    from = 0;
    to = kRipFullCircle;
    return true;
  }
  from = ((start % kRipFullCircle) + kRipFullCircle) % kRipFullCircle;
  to = ((end % kRipFullCircle) + kRipFullCircle) % kRipFullCircle;
  if (to <= from) to += kRipFullCircle;
  return true;
}

bool angle_in(double angle, int from, int to) {
  return (angle >= from && angle <= to) ||
         (angle + kRipFullCircle >= from && angle + kRipFullCircle <= to);
}

int cut_radius(int r) { return std::clamp(r, 0, kRipMaxRadius); }

// Where the run of bytes equal to `value` that starts at `from` ends (the first other byte,
// or `limit`), eight bytes a step where it can.
int run_end(const std::uint8_t* row, int from, int limit, std::uint8_t value) {
  const std::uint64_t all = 0x0101010101010101ULL * value;
  while (from + 8 <= limit) {
    std::uint64_t word = 0;
    std::memcpy(&word, row + from, sizeof(word));
    if (word != all) break;
    from += 8;
  }
  while (from < limit && row[from] == value) ++from;
  return from;
}

// Where the run of open (1) bytes that ends at `from` starts, going left to the row's start.
int run_start(const std::uint8_t* row, int from) {
  constexpr std::uint64_t kAllOpen = 0x0101010101010101ULL;
  while (from >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, row + from - 8, sizeof(word));
    if (word != kAllOpen) break;
    from -= 8;
  }
  while (from > 0 && row[from - 1] == 1) --from;
  return from;
}

}  // namespace

RipRect intersection(RipRect r, RipRect clip) {
  return {std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
          std::min(r.bottom, clip.bottom)};
}

RipRect corners_within(RipRect corners, RipRect clip) {
  const RipRect ordered = {
      std::min(corners.left, corners.right), std::min(corners.top, corners.bottom),
      std::max(corners.left, corners.right), std::max(corners.top, corners.bottom)};
  return intersection(ordered, clip);
}

void plot(RipCanvas canvas, int x, int y, std::uint8_t color, RipWriteMode mode) {
  charge(canvas, 1);
  put_clipped(*canvas.screen, visible(canvas), x, y, color, mode);
}

void draw_line(RipCanvas canvas, RipPoint from, RipPoint to, const RipPen& pen,
               bool pattern_from_start) {
  const RipRect clip = visible(canvas);
  charge(canvas, kCallWork);
  if (is_empty(clip) || !cut_line(clip, from, to)) return;
  charge(canvas, thin_line(*canvas.screen, clip, from, to, pen, pattern_from_start));
  if (pen.thickness != kThickPen) return;
  const bool mostly_across = std::abs(to.x - from.x) >= std::abs(to.y - from.y);
  for (const int side : {-1, 1}) {
    const RipPoint shift = mostly_across ? RipPoint{0, side} : RipPoint{side, 0};
    charge(canvas, thin_line(*canvas.screen, clip, {from.x + shift.x, from.y + shift.y},
                             {to.x + shift.x, to.y + shift.y}, pen, pattern_from_start));
  }
}

void fill_bar(RipCanvas canvas, RipRect corners, const RipFill& fill) {
  const RipRect clip = visible(canvas);
  const RipRect bar = corners_within(corners, clip);
  std::uint64_t visited = kCallWork;
  for (int y = bar.top; y <= bar.bottom; ++y) {
    visited += fill_span(*canvas.screen, clip, y, bar.left, bar.right, fill);
  }
  charge(canvas, visited);
}

RipPoint arc_point(RipPoint center, int angle, int x_radius, int y_radius) {
  const double t = static_cast<double>(angle) * std::numbers::pi / 180.0;
  return {center.x + static_cast<int>(std::lround(std::cos(t) * cut_radius(x_radius))),
          center.y - static_cast<int>(std::lround(std::sin(t) * cut_radius(y_radius)))};
}

void draw_arc(RipCanvas canvas, RipPoint center, int start, int end, int x_radius, int y_radius,
              const RipPen& pen) {
  int from = 0, to = 0;
  const RipRect clip = visible(canvas);
  if (is_empty(clip) || !arc_range(start, end, from, to)) return;
  const int rx = cut_radius(x_radius), ry = cut_radius(y_radius);
  const bool whole = from == 0 && to == kRipFullCircle;
  const int brush = pen.thickness == kThickPen ? 1 : 0;
  RipScreen& screen = *canvas.screen;
  std::uint64_t visited = kCallWork;
  auto dot = [&](int dx, int dy) {
    ++visited;
    const int x = center.x + dx, y = center.y + dy;
    if (x + brush < clip.left || x - brush > clip.right || y + brush < clip.top ||
        y - brush > clip.bottom) {
      return;
    }
    if (!whole) {
      visited += kAngleTestWork;
      double angle = std::atan2(static_cast<double>(-dy) * (rx == 0 ? 1 : rx),
                                static_cast<double>(dx) * (ry == 0 ? 1 : ry)) *
                     180.0 / std::numbers::pi;
      if (angle < 0) angle += kRipFullCircle;
      if (!angle_in(angle, from, to)) return;
    }
    for (int oy = -brush; oy <= brush; ++oy) {
      for (int ox = -brush; ox <= brush; ++ox) {
        put_clipped(screen, clip, x + ox, y + oy, pen.color, RipWriteMode::copy);
      }
    }
    visited += kStepWork * static_cast<std::uint64_t>((2 * brush + 1) * (2 * brush + 1));
  };
  ellipse_quadrant(rx, ry, [&](int x, int y) {
    dot(x, y);
    if (x != 0) dot(-x, y);
    if (y != 0) dot(x, -y);
    if (x != 0 && y != 0) dot(-x, -y);
  });
  charge(canvas, visited);
}

void fill_ellipse(RipCanvas canvas, RipPoint center, int x_radius, int y_radius,
                  const RipFill& fill) {
  const RipRect clip = visible(canvas);
  if (is_empty(clip)) return;
  const int rx = cut_radius(x_radius), ry = cut_radius(y_radius);
  std::vector<int> half_width(static_cast<std::size_t>(ry) + 1, 0);
  std::uint64_t visited = kCallWork;
  ellipse_quadrant(rx, ry, [&](int x, int y) {
    int& w = half_width[static_cast<std::size_t>(y)];
    w = std::max(w, x);
    ++visited;
  });
  for (int dy = -ry; dy <= ry; ++dy) {
    const int w = half_width[static_cast<std::size_t>(std::abs(dy))];
    visited += fill_span(*canvas.screen, clip, center.y + dy, center.x - w, center.x + w, fill);
  }
  charge(canvas, visited);
}

void fill_pie(RipCanvas canvas, RipPoint center, int start, int end, int x_radius, int y_radius,
              const RipFill& fill) {
  int from = 0, to = 0;
  if (!arc_range(start, end, from, to)) return;
  std::vector<RipPoint> outline;
  outline.reserve(static_cast<std::size_t>(to - from) + 2);
  outline.push_back(center);
  for (int angle = from; angle <= to; ++angle) {
    outline.push_back(arc_point(center, angle, x_radius, y_radius));
  }
  charge(canvas, kCallWork + outline.size());
  fill_polygon(canvas, outline, fill);
}

void fill_polygon(RipCanvas canvas, std::span<const RipPoint> points, const RipFill& fill) {
  const RipRect clip = visible(canvas);
  if (is_empty(clip) || points.size() < 3) return;
  int low = points[0].y, high = points[0].y;
  for (const RipPoint& p : points) {
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  low = std::max(low, clip.top);
  high = std::min(high, clip.bottom);
  // Only the edges that cross the rows in view matter; none that lies flat.
  struct Edge {
    RipPoint a, b;
  };
  std::vector<Edge> edges;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const RipPoint a = points[i];
    const RipPoint b = points[(i + 1) % points.size()];
    if (a.y == b.y || std::max(a.y, b.y) < low || std::min(a.y, b.y) > high) continue;
    edges.push_back({a, b});
  }
  std::vector<double> crossings;
  crossings.reserve(edges.size());
  // Every row in view looks at every edge that crosses the view, a test and a branch each.
  std::uint64_t visited = kCallWork + points.size();
  for (int y = low; y <= high; ++y) {
    visited += 2 * edges.size();
    crossings.clear();
    for (const Edge& e : edges) {
      // Half-open in y, so a vertex shared by two edges counts once.
      if (y < std::min(e.a.y, e.b.y) || y >= std::max(e.a.y, e.b.y)) continue;
      crossings.push_back(e.a.x +
                          static_cast<double>(y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    // The sort compares about n log n times, each compare about two pixels' worth.
    visited += crossings.size() *
               (kCrossingWork + 2 * static_cast<std::uint64_t>(std::bit_width(crossings.size())));
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const double x0 = std::max(std::ceil(crossings[i]), static_cast<double>(clip.left) - 1);
      const double x1 = std::min(std::floor(crossings[i + 1]), static_cast<double>(clip.right) + 1);
      visited +=
          fill_span(*canvas.screen, clip, y, static_cast<int>(x0), static_cast<int>(x1), fill);
    }
  }
  charge(canvas, visited);
}

void fill_area(RipCanvas canvas, RipPoint seed, std::uint8_t border, const RipFill& fill) {
  const RipRect clip = visible(canvas);
  if (!inside(clip, seed.x, seed.y)) return;
  RipScreen& screen = *canvas.screen;
  charge(canvas, kCallWork);
  if (screen.at(seed.x, seed.y) == border) return;
  const int width = clip.right - clip.left + 1;
  const int height = clip.bottom - clip.top + 1;
  // One byte a pixel, 1 while the fill may still take it: a border pixel never, a filled one no
  // more (so a fill color equal to what is there cannot lead the fill back over itself). A row
  // is read from the screen only when the fill first reaches it, so that a small fill inside a
  // large clip costs what it covers, not the whole clip; until then it is left unset. The fill
  // writes only rows it has read, so a row read late is still as the fill found it.
  const std::unique_ptr<std::uint8_t[]> open(
      new std::uint8_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]);
  std::vector<bool> row_read(static_cast<std::size_t>(height), false);
  auto visited = static_cast<std::uint64_t>(height);
  auto row_of = [&](int y) {
    const auto index = static_cast<std::size_t>(y - clip.top);
    std::uint8_t* row = open.get() + index * static_cast<std::size_t>(width);
    if (!row_read[index]) {
      row_read[index] = true;
      const std::uint8_t* source = screen.pixels.data() + index_of(clip.left, y);
      for (int x = 0; x < width; ++x) row[x] = source[x] != border ? 1 : 0;
      visited += static_cast<std::uint64_t>(width);
    }
    return row;
  };
  std::vector<RipPoint> pending{{seed.x - clip.left, seed.y}};
  while (!pending.empty()) {
    const RipPoint p = pending.back();
    pending.pop_back();
    ++visited;
    std::uint8_t* row = row_of(p.y);
    if (row[p.x] == 0) continue;
    const int left = run_start(row, p.x);
    const int right = run_end(row, p.x, width, 1) - 1;
    std::fill(row + left, row + right + 1, std::uint8_t{0});
    visited += fill_span(screen, clip, p.y, clip.left + left, clip.left + right, fill);
    // The terminal's fill never spreads up or down from the clip's first or last column: a
    // one-pixel gap there holds, though the same gap elsewhere lets the fill through.
    const int from = std::max(left, 1), to = std::min(right, width - 2);
    for (const int y : {p.y - 1, p.y + 1}) {
      if (y < clip.top || y > clip.bottom || from > to) continue;
      const std::uint8_t* next = row_of(y);
      // Each open run of the next row beside this span is one new seed.
      for (int x = run_end(next, from, to + 1, 0); x <= to; x = run_end(next, x, to + 1, 0)) {
        pending.push_back({x, y});
        x = run_end(next, x, to + 1, 1);
      }
    }
  }
  charge(canvas, visited);
}

int draw_text(RipCanvas canvas, RipPoint at, std::string_view text, std::uint8_t color,
              RipWriteMode mode, int size, bool vertical) {
  const RipRect clip = visible(canvas);
  const int scale = std::clamp(size, 1, kRipMaxFontSize);
  const int cell = kRipGlyphSize * scale;
  RipScreen& screen = *canvas.screen;
  charge(canvas, kCallWork);
  // Vertical text stands in the cell left of `at` and reads upwards from the text's length
  // below it, as the terminal places it: the first glyph's bottom row is `bottom`.
  const int left = at.x - cell;
  const int bottom = at.y + cell * static_cast<int>(text.size()) - 1;
  int advance = 0;
  for (const char c : text) {
    const auto& glyph = kRipFont8x8[static_cast<unsigned char>(c)];
    // Whole glyphs outside the clip cost next to nothing, however long the text.
    const RipRect box =
        vertical ? RipRect{left, bottom - advance - cell + 1, left + cell - 1, bottom - advance}
                 : RipRect{at.x + advance, at.y, at.x + advance + cell - 1, at.y + cell - 1};
    const bool off = box.left > clip.right || box.right < clip.left || box.top > clip.bottom ||
                     box.bottom < clip.top;
    charge(canvas, off ? 1 : kStepWork * area(0, 0, cell - 1, cell - 1));
    if (!off) {
      for (int row = 0; row < kRipGlyphSize; ++row) {
        const unsigned bits = glyph[static_cast<std::size_t>(row)];
        for (int column = 0; column < kRipGlyphSize; ++column) {
          if (((bits >> (7 - column)) & 1U) == 0) continue;
          for (int sy = 0; sy < scale; ++sy) {
            for (int sx = 0; sx < scale; ++sx) {
              if (vertical) {
                put_clipped(screen, clip, left + row * scale + sy,
                            bottom - advance - column * scale - sx, color, mode);
              } else {
                put_clipped(screen, clip, at.x + advance + column * scale + sx,
                            at.y + row * scale + sy, color, mode);
              }
            }
          }
        }
      }
    }
    advance += cell;
  }
  return advance;
}

RipStrokeScale stroke_scale(int size) {
  // Sizes 1 to 10, as the terminal's pictures measure them.
  static constexpr std::array<RipStrokeScale, kRipMaxFontSize> kScales = {
      {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3}, {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}}};
  return kScales[static_cast<std::size_t>(std::clamp(size, 1, kRipMaxFontSize) - 1)];
}

int stroke_cell_height(const RipStrokeFont& font, int size) {
  return stroke_scale(size).of(font.top - font.bottom);
}

int stroke_text_width(const RipStrokeFont& font, std::string_view text, int size) {
  int units = 0;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (font.has(code)) units += font.width[code];
  }
  return stroke_scale(size).of(units);
}

int draw_stroke_text(RipCanvas canvas, const RipStrokeFont& font, RipPoint at,
                     std::string_view text, std::uint8_t color, int size, bool vertical) {
  const RipRect clip = visible(canvas);
  const RipStrokeScale scale = stroke_scale(size);
  const int cell = stroke_cell_height(font, size);
  const int width = stroke_text_width(font, text, size);
  RipPen pen;
  pen.color = color;
  charge(canvas, kCallWork);
  // The pen along the text: x of a horizontal text, y of a vertical one.
  int pen_along = vertical ? at.y + width : at.x;
  const auto over_limit = [&canvas] {
    return canvas.work != nullptr && *canvas.work > canvas.work_limit;
  };
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (!font.has(code) || over_limit()) continue;
    const int advance = scale.of(font.width[code]);
    // A glyph reaches at most kStrokeReach pixels from its origin: one farther off the clip is
    // passed over without walking its strokes.
    const RipPoint origin =
        vertical ? RipPoint{at.x + cell, pen_along} : RipPoint{pen_along, at.y + cell};
    const int reach = scale.of(kStrokeReach);
    if (origin.x + reach < clip.left || origin.x - reach > clip.right ||
        origin.y + reach < clip.top || origin.y - reach > clip.bottom) {
      charge(canvas, 1);
      pen_along += vertical ? -advance : advance;
      continue;
    }
    // A glyph point in font units as a screen point.
    auto place = [&](int gx, int gy) {
      return vertical ? RipPoint{at.x + cell - scale.of(gy), pen_along - scale.of(gx)}
                      : RipPoint{pen_along + scale.of(gx), at.y + cell - scale.of(gy)};
    };
    RipPoint from = place(0, 0);
    for (std::size_t offset = font.start[code]; !over_limit(); offset += 2) {
      const RipStroke stroke = font.record(offset);
      charge(canvas, 1);
      if (stroke.kind == RipStroke::Kind::end) break;
      if (stroke.kind == RipStroke::Kind::none) continue;
      const RipPoint to = place(stroke.x, stroke.y);
      if (stroke.kind == RipStroke::Kind::draw) {
        RipPoint a = from, b = to;
        charge(canvas, kCallWork);
        if (cut_line(clip, a, b)) charge(canvas, thin_line(*canvas.screen, clip, a, b, pen));
      }
      from = to;
    }
    pen_along += vertical ? -advance : advance;
  }
  return width;
}

void draw_cell(RipCanvas canvas, RipPoint at, int width, int height, const RipCellGlyph& glyph,
               std::uint8_t foreground, std::uint8_t background) {
  const RipRect clip = visible(canvas);
  RipScreen& screen = *canvas.screen;
  width = std::clamp(width, 0, kRipMaxCellColumns);
  height = std::clamp(height, 0, kRipMaxCellRows);
  charge(canvas, kCallWork + kStepWork * area(0, 0, width - 1, height - 1));
  for (int y = 0; y < height; ++y) {
    const unsigned bits = glyph[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const bool set = ((bits >> (width - 1 - x)) & 1U) != 0;
      put_clipped(screen, clip, at.x + x, at.y + y, set ? foreground : background,
                  RipWriteMode::copy);
    }
  }
}

RipImage get_image(RipCanvas canvas, RipRect corners) {
  RipImage image;
  const RipScreen& screen = *canvas.screen;
  const RipRect r = corners_within(corners, visible(canvas));
  charge(canvas, kCallWork + area(r));
  if (is_empty(r)) return image;
  image.width = r.right - r.left + 1;
  image.height = r.bottom - r.top + 1;
  image.pixels.reserve(static_cast<std::size_t>(image.width) *
                       static_cast<std::size_t>(image.height));
  for (int y = r.top; y <= r.bottom; ++y) {
    const auto row = screen.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(r.left, y));
    image.pixels.insert(image.pixels.end(), row, row + image.width);
  }
  return image;
}

void put_image(RipCanvas canvas, RipPoint at, const RipImage& image, RipImageMode mode) {
  const RipRect clip = visible(canvas);
  RipScreen& screen = *canvas.screen;
  // What of the image lies inside the clip, in the image's own coordinates.
  const int x0 = std::max(0, clip.left - at.x), x1 = std::min(image.width - 1, clip.right - at.x);
  const int y0 = std::max(0, clip.top - at.y), y1 = std::min(image.height - 1, clip.bottom - at.y);
  charge(canvas, kCallWork + (mode == RipImageMode::copy ? 1 : kStepWork) * area(x0, y0, x1, y1));
  for (int y = y0; y <= y1; ++y) {
    const std::size_t line = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    if (mode == RipImageMode::copy && x0 <= x1) {
      const auto from = image.pixels.begin() + static_cast<std::ptrdiff_t>(line) + x0;
      std::copy(from, from + (x1 - x0 + 1),
                screen.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(at.x + x0, at.y + y)));
      continue;
    }
    for (int x = x0; x <= x1; ++x) {
      const std::uint8_t source = image.pixels[line + static_cast<std::size_t>(x)];
      std::uint8_t& pixel = screen.pixels[index_of(at.x + x, at.y + y)];
      switch (mode) {
        case RipImageMode::copy:
          pixel = source;
          break;
        case RipImageMode::exclusive_or:
          pixel = static_cast<std::uint8_t>((pixel ^ source) & kColorMask);
          break;
        case RipImageMode::logical_or:
          pixel = static_cast<std::uint8_t>((pixel | source) & kColorMask);
          break;
        case RipImageMode::logical_and:
          pixel = static_cast<std::uint8_t>(pixel & source & kColorMask);
          break;
        case RipImageMode::inverse:
          pixel = static_cast<std::uint8_t>(~source & kColorMask);
          break;
      }
    }
  }
}

void clear_rect(RipCanvas canvas, RipRect rect, std::uint8_t color) {
  const RipRect r = corners_within(rect, visible(canvas));
  charge(canvas, kCallWork + area(r));
  for (int y = r.top; y <= r.bottom; ++y) fill_run(*canvas.screen, y, r.left, r.right, color);
}

void invert_rect(RipCanvas canvas, RipRect rect) {
  const RipRect r = corners_within(rect, visible(canvas));
  charge(canvas, kCallWork + area(r));
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x)
      put(*canvas.screen, x, y, kColorMask, RipWriteMode::exclusive_or);
  }
}

void scroll_up(RipCanvas canvas, RipRect rect, int rows, std::uint8_t color) {
  const RipRect r = corners_within(rect, visible(canvas));
  charge(canvas, kCallWork + area(r) / kScrollShare);
  if (r.left > r.right || rows <= 0) return;
  RipScreen& screen = *canvas.screen;
  for (int y = r.top; y <= r.bottom; ++y) {
    const int from = y + rows;
    if (from > r.bottom) {
      fill_run(screen, y, r.left, r.right, color);
      continue;
    }
    const auto source = screen.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(r.left, from));
    std::copy(source, source + (r.right - r.left + 1),
              screen.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(r.left, y)));
  }
}

}  // namespace nuvik::preview
