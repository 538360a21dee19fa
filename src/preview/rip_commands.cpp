// The command table and its handlers: one small function a command, reading the fields the
// decoder split by the command's layout.
#include "preview/rip_commands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "preview/rip_font_8x8.h"

namespace nuvik::preview {

namespace {

// The 64 colors an EGA palette register can hold, two bits a channel: the high-weight bits are
// blue, green, red in bits 0-2, the low-weight ones in bits 3-5.
constexpr std::uint8_t kHighWeight = 170;
constexpr std::uint8_t kLowWeight = 85;
constexpr int kMasterColors = 64;
// The EGA register values of the default 16-color palette (entry 6 is brown, 7 light gray).
constexpr std::array<int, 16> kDefaultRegisters = {0,  1,  2,  3,  4,  5,  20, 7,
                                                   56, 57, 58, 59, 60, 61, 62, 63};
constexpr std::uint8_t kColorMask = 0x0F;

// The line patterns of line styles 0 to 3, high bit first along the line as the protocol gives
// them; style 4 brings its own, which the terminal lays low bit first (its pictures show a custom
// pattern the other way round from the protocol's words, and callers see the pictures).
constexpr std::array<std::uint16_t, 4> kLinePatterns = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};
constexpr int kCustomLineStyle = 4;

// A pattern read the other way along the line.
std::uint16_t reversed(std::uint16_t pattern) {
  unsigned out = 0;
  for (unsigned bit = 0; bit < 16; ++bit) out = (out << 1) | ((pattern >> bit) & 1U);
  return static_cast<std::uint16_t>(out);
}
// The fill patterns of fill styles 0 to 11; style 12 is the last custom pattern.
constexpr std::array<std::array<std::uint8_t, 8>, 12> kFillPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
}};
constexpr int kCustomFillStyle = 12;

// A circle is drawn as an ellipse this much flatter, so that it looks round on the 4:3 screen
// whose 350 lines are taller than its 640 columns are wide; the height is truncated, as the
// terminal's circles show.
constexpr int kAspectNumerator = 7750;
constexpr int kAspectDenominator = 10000;

constexpr int kMinPolygonPoints = 2;

constexpr std::string_view kIconExtension = ".ICN";
// The stroked font the terminal writes its own notes in (the small font), and the first line of
// the note for a missing icon, before the file name.
constexpr int kSmallFont = 2;
constexpr std::string_view kMissingButtonIcon = "Button Icon ";
constexpr std::string_view kMissingIcon = "Icon ";

Rgb master_color(int value) {
  auto channel = [value](int high_bit, int low_bit) {
    return static_cast<std::uint8_t>(((value >> high_bit) & 1) * kHighWeight +
                                     ((value >> low_bit) & 1) * kLowWeight);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

std::uint8_t color_of(int value) { return static_cast<std::uint8_t>(value & kColorMask); }

// A command name as the report shows it: bytes outside printable ASCII as \xNN.
std::string shown_name(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F) {
      shown.push_back(c);
    } else {
      shown += "\\x";
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0x0F]);
    }
  }
  return shown;
}

// Lists what was not drawn, once; `shown` is already fit to print.
void list_not_drawn(RipTerminal& t, const std::string& shown) {
  if (t.report == nullptr) return;
  std::vector<std::string>& listed = t.report->skipped_commands;
  if (listed.size() >= kRipMaxSkippedListed) return;
  if (std::find(listed.begin(), listed.end(), shown) == listed.end()) listed.push_back(shown);
}

RipPoint point(const RipTerminal& t, const RipArguments& a, std::size_t first) {
  return t.at(a.number[first], a.number[first + 1]);
}

std::vector<RipPoint> points_of(const RipTerminal& t, const RipArguments& a) {
  std::vector<RipPoint> points;
  points.reserve(static_cast<std::size_t>(a.point_count));
  for (int i = 0; i < a.point_count; ++i) {
    const auto at = 2 * static_cast<std::size_t>(i);
    points.push_back(t.at(a.coordinates[at], a.coordinates[at + 1]));
  }
  return points;
}

void outline(RipTerminal& t, const std::vector<RipPoint>& points, bool closed) {
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    draw_line(t.canvas(), points[i], points[i + 1], t.pen);
  }
  if (closed && points.size() > 1) draw_line(t.canvas(), points.back(), points.front(), t.pen);
}

int circle_y_radius(int radius) { return radius * kAspectNumerator / kAspectDenominator; }

// The thin, solid, copy-mode pen with the current color and thickness: arcs and ellipses use
// the thickness but neither the pattern nor the write mode.
RipPen curve_pen(const RipTerminal& t) {
  RipPen pen;
  pen.color = t.pen.color;
  pen.thickness = t.pen.thickness;
  return pen;
}

void draw_slice_sides(RipTerminal& t, RipPoint center, int start, int end, int rx, int ry) {
  if (start == end) return;
  RipPen pen = curve_pen(t);
  draw_arc(t.canvas(), center, start, end, rx, ry, pen);
  draw_line(t.canvas(), center, arc_point(center, start, rx, ry), pen);
  draw_line(t.canvas(), center, arc_point(center, end, rx, ry), pen);
}

// --- The handlers, in the order of the table below.

void text_window(RipTerminal& t, const RipArguments& a) {
  const auto& n = a.number;
  define_text_window(t.text, n[0], n[1], n[2], n[3], n[4] != 0, n[5]);
}

void viewport(RipTerminal& t, const RipArguments& a) {
  const int x0 = a.number[0], y0 = a.number[1], x1 = a.number[2], y1 = a.number[3];
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    t.viewport_on = false;
    return;
  }
  if (x0 >= x1 || y0 >= y1 || x0 >= kRipWidth || y0 >= kRipHeight) return;
  t.viewport = {x0, y0, std::min(x1, kRipWidth - 1), std::min(y1, kRipHeight - 1)};
  t.viewport_on = true;
}

// The pen and fill a terminal starts with and a reset brings back.
void reset_pens(RipTerminal& t) {
  t.pen = RipPen{};
  t.pen.color = kRipResetPenColor;
  t.fill = RipFill{};
  t.fill.color = kRipResetFillColor;
}

// Filled shapes and curves draw in the color command's color, and leave the pen in it.
void take_up_color(RipTerminal& t) { t.pen.color = t.color; }

void reset_windows(RipTerminal& t, const RipArguments&) {
  reset_pens(t);
  reset_text_window(t.text);
  t.viewport = kRipFullScreen;
  t.viewport_on = true;
  t.screen.pixels.fill(0);
  t.work += t.screen.pixels.size();
  t.screen.palette = default_rip_palette();
  t.clipboard = {};
  t.region = {};
}

void erase_window(RipTerminal& t, const RipArguments&) {
  erase_text_window(t.screen, t.text, &t.work);
}

void erase_view(RipTerminal& t, const RipArguments&) {
  if (t.viewport_on) clear_rect(t.canvas(), t.viewport, 0);
}

void goto_xy(RipTerminal& t, const RipArguments& a) {
  if (t.text.shown) move_text_cursor(t.text, a.number[0], a.number[1]);
}

void home(RipTerminal& t, const RipArguments&) {
  if (t.text.shown) move_text_cursor(t.text, 0, 0);
}

void erase_eol(RipTerminal& t, const RipArguments&) {
  erase_to_line_end(t.screen, t.text, &t.work);
}

void color(RipTerminal& t, const RipArguments& a) {
  t.color = color_of(a.number[0]);
  t.pen.color = t.color;
}

void set_palette(RipTerminal& t, const RipArguments& a) {
  for (std::size_t i = 0; i < t.screen.palette.size(); ++i) {
    t.screen.palette[i] = master_color(a.number[i] % kMasterColors);
  }
}

void one_palette(RipTerminal& t, const RipArguments& a) {
  t.screen.palette[color_of(a.number[0])] = master_color(a.number[1] % kMasterColors);
}

void write_mode(RipTerminal& t, const RipArguments& a) {
  t.pen.mode = a.number[0] == 1 ? RipWriteMode::exclusive_or : RipWriteMode::copy;
}

void move(RipTerminal& t, const RipArguments& a) { t.position = {a.number[0], a.number[1]}; }

// The stroked font text is drawn in, or null for the 8x8 font (asked for, or not at hand).
const RipStrokeFont* stroke_font(RipTerminal& t) {
  if (t.font == 0 || t.files == nullptr) return nullptr;
  return t.files->stroke_font(t.font);
}

// The drawing position moves on after horizontal text only, as the terminal's graphics library
// moves it.
void text(RipTerminal& t, const RipArguments& a) {
  if (const RipStrokeFont* font = stroke_font(t)) {
    const int advance = draw_stroke_text(t.canvas(), *font, t.at(t.position.x, t.position.y),
                                         a.text, t.pen.color, t.font_size, t.vertical_text);
    if (!t.vertical_text) t.position.x += advance;
    return;
  }
  const int advance = draw_text(t.canvas(), t.at(t.position.x, t.position.y), a.text, t.pen.color,
                                t.pen.mode, t.font_size, t.vertical_text);
  if (!t.vertical_text) t.position.x += advance;
}

void text_xy(RipTerminal& t, const RipArguments& a) {
  t.position = {a.number[0], a.number[1]};
  text(t, a);
}

void font_style(RipTerminal& t, const RipArguments& a) {
  t.font = a.number[0] >= 1 && a.number[0] <= kRipStrokeFonts ? a.number[0] : 0;
  t.vertical_text = a.number[1] == 1;
  t.font_size = std::clamp(a.number[2], 1, kRipMaxFontSize);
}

void pixel(RipTerminal& t, const RipArguments& a) {
  const RipPoint p = point(t, a, 0);
  plot(t.canvas(), p.x, p.y, t.pen.color, RipWriteMode::copy);
}

void line(RipTerminal& t, const RipArguments& a) {
  draw_line(t.canvas(), point(t, a, 0), point(t, a, 2), t.pen);
}

void rectangle(RipTerminal& t, const RipArguments& a) {
  const RipPoint p = point(t, a, 0), q = point(t, a, 2);
  outline(t, {p, {q.x, p.y}, q, {p.x, q.y}}, true);
}

void bar(RipTerminal& t, const RipArguments& a) {
  const RipPoint p = point(t, a, 0), q = point(t, a, 2);
  fill_bar(t.canvas(), {p.x, p.y, q.x, q.y}, t.fill);
}

void circle(RipTerminal& t, const RipArguments& a) {
  const int r = a.number[2];
  draw_arc(t.canvas(), point(t, a, 0), 0, kRipFullCircle, r, circle_y_radius(r), curve_pen(t));
}

void arc(RipTerminal& t, const RipArguments& a) {
  const int r = a.number[4];
  draw_arc(t.canvas(), point(t, a, 0), a.number[2], a.number[3], r, circle_y_radius(r),
           curve_pen(t));
}

void pie_slice(RipTerminal& t, const RipArguments& a) {
  take_up_color(t);
  const int start = a.number[2], end = a.number[3], r = a.number[4];
  fill_pie(t.canvas(), point(t, a, 0), start, end, r, circle_y_radius(r), t.fill);
  draw_slice_sides(t, point(t, a, 0), start, end, r, circle_y_radius(r));
}

void oval_arc(RipTerminal& t, const RipArguments& a) {
  const auto& n = a.number;
  draw_arc(t.canvas(), point(t, a, 0), n[2], n[3], n[4], n[5], curve_pen(t));
}

void oval_pie_slice(RipTerminal& t, const RipArguments& a) {
  take_up_color(t);
  const auto& n = a.number;
  fill_pie(t.canvas(), point(t, a, 0), n[2], n[3], n[4], n[5], t.fill);
  draw_slice_sides(t, point(t, a, 0), n[2], n[3], n[4], n[5]);
}

void filled_oval(RipTerminal& t, const RipArguments& a) {
  take_up_color(t);
  const int rx = a.number[2], ry = a.number[3];
  fill_ellipse(t.canvas(), point(t, a, 0), rx, ry, t.fill);
  draw_arc(t.canvas(), point(t, a, 0), 0, kRipFullCircle, rx, ry, curve_pen(t));
}

// The terminal steps t from 1/count by adding 1/count while t stays below 1, each point rounded
// down, and ends with a segment to the end point; the line style and thickness hold, the write
// mode does not (a curve is always copied).
void bezier(RipTerminal& t, const RipArguments& a) {
  std::array<double, 8> c{};
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = a.number[i];
  const int segments = a.number[8];
  if (segments <= 0) return;
  take_up_color(t);
  RipPen pen = t.pen;
  pen.mode = RipWriteMode::copy;
  RipPoint previous = t.at(a.number[0], a.number[1]);
  const double step = 1.0 / segments;
  for (double s = step; s < 1.0; s += step) {
    const double r = 1.0 - s;
    const double p0 = r * r * r, p1 = 3 * s * r * r, p2 = 3 * s * s * r, p3 = s * s * s;
    const double x = p0 * c[0] + p1 * c[2] + p2 * c[4] + p3 * c[6];
    const double y = p0 * c[1] + p1 * c[3] + p2 * c[5] + p3 * c[7];
    const RipPoint next = t.at(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    draw_line(t.canvas(), previous, next, pen);
    previous = next;
  }
  draw_line(t.canvas(), previous, t.at(a.number[6], a.number[7]), pen);
}

void polygon(RipTerminal& t, const RipArguments& a) {
  const std::vector<RipPoint> points = points_of(t, a);
  if (static_cast<int>(points.size()) >= kMinPolygonPoints) outline(t, points, true);
}

void filled_polygon(RipTerminal& t, const RipArguments& a) {
  take_up_color(t);
  const std::vector<RipPoint> points = points_of(t, a);
  if (static_cast<int>(points.size()) < kMinPolygonPoints) return;
  fill_polygon(t.canvas(), points, t.fill);
  outline(t, points, true);
}

void polyline(RipTerminal& t, const RipArguments& a) {
  const std::vector<RipPoint> points = points_of(t, a);
  if (static_cast<int>(points.size()) >= kMinPolygonPoints) outline(t, points, false);
}

void flood_fill(RipTerminal& t, const RipArguments& a) {
  fill_area(t.canvas(), point(t, a, 0), color_of(a.number[2]), t.fill);
}

void line_style(RipTerminal& t, const RipArguments& a) {
  const int style = a.number[0];
  t.pen.pattern = style == kCustomLineStyle ? static_cast<std::uint16_t>(a.number[1] & 0xFFFF)
                  : style >= 0 && style < static_cast<int>(kLinePatterns.size())
                      ? reversed(kLinePatterns[static_cast<std::size_t>(style)])
                      : kLinePatterns[0];
  t.pen.thickness = a.number[2];
}

void fill_style(RipTerminal& t, const RipArguments& a) {
  const int style = a.number[0];
  t.fill.pattern = style == kCustomFillStyle ? t.custom_pattern
                   : style >= 0 && style < static_cast<int>(kFillPatterns.size())
                       ? kFillPatterns[static_cast<std::size_t>(style)]
                       : kFillPatterns[1];
  t.fill.color = color_of(a.number[1]);
}

void fill_pattern(RipTerminal& t, const RipArguments& a) {
  std::array<std::uint8_t, 8> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i] = static_cast<std::uint8_t>(a.number[i] & 0xFF);
  }
  t.custom_pattern = rows;
  t.fill.pattern = rows;
  t.fill.color = color_of(a.number[8]);
}

void nothing(RipTerminal&, const RipArguments&) {}

void button_style(RipTerminal& t, const RipArguments& a) { t.button_style = button_style_from(a); }

// An icon's file name as a RIP file gives it: without an extension, the terminal adds .ICN.
std::string icon_file_name(std::string_view name) {
  std::string file(name);
  if (file.find('.') == std::string::npos) file += kIconExtension;
  return file;
}

const RipImage* icon_of(RipTerminal& t, const std::string& file) {
  return t.files == nullptr || file.empty() ? nullptr : t.files->icon(file);
}

// The terminal's small font, in which it says that an icon is missing; null when not at hand.
const RipStrokeFont* small_font(RipTerminal& t) {
  return t.files == nullptr ? nullptr : t.files->stroke_font(kSmallFont);
}

void button(RipTerminal& t, const RipArguments& a) {
  const RipButton b = button_from(a);
  const RipLabelFont font{stroke_font(t), t.font_size};
  const bool icon_button =
      (t.button_style.flags & kButtonClipboard) == 0 && (t.button_style.flags & kButtonIcon) != 0;
  const RipImage* icon = nullptr;
  if (icon_button) {
    const std::string file = icon_file_name(b.icon);
    icon = icon_of(t, file);
    if (icon == nullptr) {
      // No label and no effects: only the terminal's note where the button would be.
      draw_missing_icon(t.canvas(), t.at(b.box.left, b.box.top),
                        std::string(kMissingButtonIcon) + file, small_font(t));
      return;
    }
  }
  draw_button(t.canvas(), t.at(0, 0), t.button_style, b, font, icon, t.clipboard);
}

void text_region(RipTerminal& t, const RipArguments& a) {
  const RipPoint p = point(t, a, 0), q = point(t, a, 2);
  t.region = {true, {p.x, p.y, q.x, q.y}, p.y};
}

void region_text(RipTerminal& t, const RipArguments& a) {
  if (!t.region.open) return;
  const std::string_view line = a.text;
  const int cell = kRipGlyphSize * t.font_size;
  const RipRect box = t.region.box;
  if (t.region.next_top + cell - 1 > box.bottom) return;  // off the region's foot: dropped
  const int y = t.region.next_top;
  t.region.next_top += cell;
  const RipCanvas canvas{&t.screen, intersection(box, t.viewport), &t.work, t.max_work};
  const auto gaps = static_cast<int>(std::count(line.begin(), line.end(), ' '));
  const int spare = (box.right - box.left + 1) - cell * static_cast<int>(line.size());
  if (a.number[0] != 1 || gaps == 0 || spare <= 0) {
    draw_text(canvas, {box.left, y}, line, t.pen.color, t.pen.mode, t.font_size, false);
    return;
  }
  // Spread the spare pixels over the spaces, the first ones taking one more.
  int x = box.left;
  int gap = 0;
  for (const char c : line) {
    x += draw_text(canvas, {x, y}, std::string_view(&c, 1), t.pen.color, t.pen.mode, t.font_size,
                   false);
    if (c == ' ') {
      x += spare / gaps + (gap < spare % gaps ? 1 : 0);
      ++gap;
    }
  }
}

void end_region(RipTerminal& t, const RipArguments&) { t.region.open = false; }

void get_clipboard(RipTerminal& t, const RipArguments& a) {
  const int x0 = a.number[0], y0 = a.number[1], x1 = a.number[2], y1 = a.number[3];
  if (x0 > x1 || y0 > y1) return;
  const RipPoint p = t.at(x0, y0), q = t.at(x1, y1);
  if (q.x >= kRipWidth || q.y >= kRipHeight) return;
  t.clipboard = get_image(t.whole_screen(), {p.x, p.y, q.x, q.y});
}

void paste_clipboard(RipTerminal& t, const RipArguments& a) {
  if (t.clipboard.width == 0) return;
  const RipPoint p = point(t, a, 0);
  // A paste that would run off the screen's right or bottom edge is not made.
  if (p.x + t.clipboard.width > kRipWidth || p.y + t.clipboard.height > kRipHeight) return;
  const int mode = a.number[2];
  const auto image_mode = mode >= 0 && mode <= static_cast<int>(RipImageMode::inverse)
                              ? static_cast<RipImageMode>(mode)
                              : RipImageMode::copy;
  put_image(t.canvas(), p, t.clipboard, image_mode);
}

void copy_region(RipTerminal& t, const RipArguments& a) {
  int x0 = a.number[0], x1 = a.number[2];
  const int y0 = a.number[1];
  int y1 = a.number[3];
  const int destination = a.number[5];
  if (x0 > x1 || y0 > y1 || destination == y0) return;
  // The copy works on whole bytes of eight pixels.
  x0 &= ~7;
  x1 |= 7;
  x1 = std::min(x1, kRipWidth - 1);
  y1 = std::min(y1, kRipHeight - 1);
  if (y0 >= kRipHeight || x0 >= kRipWidth || destination + (y1 - y0) >= kRipHeight) return;
  const RipImage image = get_image(t.whole_screen(), {x0, y0, x1, y1});
  put_image(t.whole_screen(), {x0, destination}, image, RipImageMode::copy);
}

void load_icon(RipTerminal& t, const RipArguments& a) {
  const RipPoint p = point(t, a, 0);
  const std::string file = icon_file_name(a.text);
  const RipImage* icon = icon_of(t, file);
  if (icon == nullptr) {
    draw_missing_icon(t.canvas(), p, std::string(kMissingIcon) + file, small_font(t));
    return;
  }
  // An icon that would run off the screen's right or bottom edge is not shown.
  if (p.x + icon->width > kRipWidth || p.y + icon->height > kRipHeight) return;
  const int mode = a.number[2];
  const auto image_mode = mode >= 0 && mode <= static_cast<int>(RipImageMode::inverse)
                              ? static_cast<RipImageMode>(mode)
                              : RipImageMode::copy;
  put_image(t.canvas(), p, *icon, image_mode);
  if (a.number[3] == 1) t.clipboard = *icon;
}

// Every command the renderer knows. A command that only the host or the caller's disk acts on
// (mouse fields, text variables, file transfers and queries) is known and draws nothing, so
// that --verbose lists only what the picture really lacks.
constexpr RipLayout kNone{""};
constexpr std::array kCommands = std::to_array<RipCommand>({
    {"w", {"222211"}, false, text_window},
    {"v", {"2222"}, false, viewport},
    {"*", kNone, false, reset_windows},
    {"e", kNone, false, erase_window},
    {"E", kNone, false, erase_view},
    {"g", {"22"}, false, goto_xy},
    {"H", kNone, false, home},
    {">", kNone, false, erase_eol},
    {"c", {"2"}, false, color},
    {"Q", {"2222222222222222"}, false, set_palette},
    {"a", {"22"}, false, one_palette},
    {"W", {"2"}, false, write_mode},
    {"m", {"22"}, true, move},
    {"T", kNone, true, text},
    {"@", {"22"}, true, text_xy},
    {"Y", {"2222"}, false, font_style},
    {"X", {"22"}, true, pixel},
    {"L", {"2222"}, true, line},
    {"R", {"2222"}, true, rectangle},
    {"B", {"2222"}, true, bar},
    {"C", {"222"}, true, circle},
    {"O", {"222222"}, true, oval_arc},
    {"o", {"2222"}, true, filled_oval},
    {"A", {"22222"}, true, arc},
    {"V", {"222222"}, true, oval_arc},
    {"I", {"22222"}, true, pie_slice},
    {"i", {"222222"}, true, oval_pie_slice},
    {"Z", {"222222222"}, true, bezier},
    {"P", {"2", true}, true, polygon},
    {"p", {"2", true}, true, filled_polygon},
    {"l", {"2", true}, true, polyline},
    {"F", {"222"}, true, flood_fill},
    {"=", {"242"}, false, line_style},
    {"S", {"22"}, false, fill_style},
    {"s", {"222222222"}, false, fill_pattern},
    {"#", kNone, false, nothing},
    {"1M", kNone, true, nothing},
    {"1K", kNone, false, nothing},
    {"1T", {"2222"}, true, text_region},
    {"1t", {"1"}, true, region_text},
    {"1E", kNone, true, end_region},
    {"1C", {"2222"}, true, get_clipboard},
    {"1P", {"222"}, true, paste_clipboard},
    {"1W", kNone, false, nothing},
    {"1I", {"22212"}, true, load_icon},
    {"1B", {"22242222222222"}, false, button_style},
    {"1U", {"2222211"}, true, button},
    {"1D", kNone, false, nothing},
    {"1\x1b", kNone, false, nothing},
    {"1G", {"222222"}, false, copy_region},
    {"1F", kNone, false, nothing},
    {"9\x1b", kNone, false, nothing},
});

}  // namespace

RipTerminal::RipTerminal(RipScreen& on, RipReport* to)
    : screen(on), report(to), custom_pattern(kFillPatterns[1]) {
  reset_pens(*this);
}

std::span<const RipCommand> rip_commands() { return kCommands; }

const RipCommand* find_rip_command(std::string_view name) {
  for (const RipCommand& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::array<Rgb, 16> default_rip_palette() {
  std::array<Rgb, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = master_color(kDefaultRegisters[i]);
  return palette;
}

void report_not_drawn(RipTerminal& t, std::string_view name) {
  list_not_drawn(t, shown_name(name));
}

}  // namespace nuvik::preview
