// The RIP interpreter: the terminal's drawing state, one step per command, text to the text
// window, and the text cursor at the end.
#include "preview/rip_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "preview/rip_buttons.h"
#include "preview/rip_decode.h"
#include "preview/rip_draw.h"
#include "preview/rip_font_8x8.h"
#include "preview/rip_text_window.h"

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

// The line patterns of line styles 0 to 3; style 4 brings its own.
constexpr std::array<std::uint16_t, 4> kLinePatterns = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};
constexpr int kCustomLineStyle = 4;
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
// whose 350 lines are taller than its 640 columns are wide.
constexpr int kAspectNumerator = 7750;
constexpr int kAspectDenominator = 10000;

// Text is shown this many bytes at a time, the work done looked at before each piece.
constexpr std::size_t kTextPiece = 64;

// Polygons take at most this many points; the rest of a longer list is not read.
constexpr int kMaxPolygonPoints = 512;
constexpr int kMinPolygonPoints = 2;

Rgb master_color(int value) {
  auto channel = [value](int high_bit, int low_bit) {
    return static_cast<std::uint8_t>(((value >> high_bit) & 1) * kHighWeight +
                                     ((value >> low_bit) & 1) * kLowWeight);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

std::array<Rgb, 16> default_palette() {
  std::array<Rgb, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = master_color(kDefaultRegisters[i]);
  return palette;
}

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

struct TextRegion {
  bool open = false;
  RipRect box;
  int next_top = 0;
};

struct Terminal {
  Terminal(RipScreen& on, RipReport* to) : screen(on), report(to) {}

  RipScreen& screen;
  RipReport* report;
  RipRect viewport = kRipFullScreen;
  bool viewport_on = true;
  RipPen pen;
  RipFill fill;
  std::array<std::uint8_t, 8> custom_pattern = kFillPatterns[1];
  int font_size = 1;
  bool vertical_text = false;
  RipPoint position;  // the drawing position, from the viewport's corner
  RipButtonStyle button_style;
  RipImage clipboard;
  RipTextWindow text;
  TextRegion region;
  std::uint64_t work = 0;  // done so far, as RipCanvas counts it, against the render's limit

  [[nodiscard]] RipCanvas canvas() { return {&screen, viewport, &work}; }
  [[nodiscard]] RipCanvas whole_screen() { return {&screen, kRipFullScreen, &work}; }
  [[nodiscard]] RipPoint at(int x, int y) const { return {viewport.left + x, viewport.top + y}; }
};

// Lists what was not drawn, once; `shown` is already fit to print.
void skip(Terminal& t, const std::string& shown) {
  if (t.report == nullptr) return;
  std::vector<std::string>& listed = t.report->skipped_commands;
  if (listed.size() >= kRipMaxSkippedListed) return;
  if (std::find(listed.begin(), listed.end(), shown) == listed.end()) listed.push_back(shown);
}

void reset_windows(Terminal& t) {
  reset_text_window(t.text);
  t.viewport = kRipFullScreen;
  t.viewport_on = true;
  t.screen.pixels.fill(0);
  t.work += t.screen.pixels.size();
  t.screen.palette = default_palette();
  t.clipboard = {};
  t.region = {};
}

std::vector<RipPoint> polygon_points(Terminal& t, RipParameters& p) {
  const int wanted = std::min(p.number(2), kMaxPolygonPoints);
  std::vector<RipPoint> points;
  for (int i = 0; i < wanted && !p.at_end(); ++i) {
    const int x = p.number(2);
    const int y = p.number(2);
    if (!p.complete) break;
    points.push_back(t.at(x, y));
  }
  return points;
}

void outline(Terminal& t, const std::vector<RipPoint>& points, bool closed) {
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    draw_line(t.canvas(), points[i], points[i + 1], t.pen);
  }
  if (closed && points.size() > 1) draw_line(t.canvas(), points.back(), points.front(), t.pen);
}

int circle_y_radius(int radius) {
  return (radius * kAspectNumerator + kAspectDenominator / 2) / kAspectDenominator;
}

// The thin, solid, copy-mode pen with the current color and thickness: arcs and ellipses use
// the thickness but neither the pattern nor the write mode.
RipPen curve_pen(const Terminal& t) {
  RipPen pen;
  pen.color = t.pen.color;
  pen.thickness = t.pen.thickness;
  return pen;
}

void draw_slice_sides(Terminal& t, RipPoint center, int start, int end, int rx, int ry) {
  if (start == end) return;
  RipPen pen = curve_pen(t);
  draw_arc(t.canvas(), center, start, end, rx, ry, pen);
  draw_line(t.canvas(), center, arc_point(center, start, rx, ry), pen);
  draw_line(t.canvas(), center, arc_point(center, end, rx, ry), pen);
}

void bezier(Terminal& t, RipParameters& p) {
  std::array<double, 8> c{};
  for (double& v : c) v = p.number(2);
  const int segments = p.number(2);
  if (!p.complete || segments <= 0) return;
  RipPoint previous = t.at(static_cast<int>(c[0]), static_cast<int>(c[1]));
  for (int i = 1; i <= segments; ++i) {
    const double s = static_cast<double>(i) / segments, r = 1.0 - s;
    const double a = r * r * r, b = 3 * s * r * r, d = 3 * s * s * r, e = s * s * s;
    const double x = a * c[0] + b * c[2] + d * c[4] + e * c[6];
    const double y = a * c[1] + b * c[3] + d * c[5] + e * c[7];
    const RipPoint next = t.at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    draw_line(t.canvas(), previous, next, t.pen);
    previous = next;
  }
}

void region_text(Terminal& t, RipParameters& p) {
  const int justify = p.number(1);
  if (!p.complete || !t.region.open) return;
  const std::string_view line = p.rest();
  const int cell = kRipGlyphSize * t.font_size;
  const RipRect box = t.region.box;
  if (t.region.next_top + cell - 1 > box.bottom) return;  // off the region's foot: dropped
  const int y = t.region.next_top;
  t.region.next_top += cell;
  const RipCanvas canvas{
      &t.screen,
      {std::max(box.left, t.viewport.left), std::max(box.top, t.viewport.top),
       std::min(box.right, t.viewport.right), std::min(box.bottom, t.viewport.bottom)},
      &t.work};
  const auto gaps = static_cast<int>(std::count(line.begin(), line.end(), ' '));
  const int spare = (box.right - box.left + 1) - cell * static_cast<int>(line.size());
  if (justify != 1 || gaps == 0 || spare <= 0) {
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

void copy_region(Terminal& t, RipParameters& p) {
  int x0 = p.number(2), y0 = p.number(2), x1 = p.number(2), y1 = p.number(2);
  p.number(2);  // reserved
  const int destination = p.number(2);
  if (!p.complete || x0 > x1 || y0 > y1 || destination == y0) return;
  // The copy works on whole bytes of eight pixels.
  x0 &= ~7;
  x1 |= 7;
  x1 = std::min(x1, kRipWidth - 1);
  y1 = std::min(y1, kRipHeight - 1);
  if (y0 >= kRipHeight || x0 >= kRipWidth || destination + (y1 - y0) >= kRipHeight) return;
  const RipImage image = get_image(t.whole_screen(), {x0, y0, x1, y1});
  put_image(t.whole_screen(), {x0, destination}, image, RipImageMode::copy);
}

// Commands that draw inside the viewport are read but not drawn while it is switched off.
bool uses_viewport(std::string_view name) {
  static constexpr std::string_view kLevel0 = "mT@XLRBCOoAVIiZPplF";
  if (name.size() == 1) return kLevel0.find(name[0]) != std::string_view::npos;
  if (name.size() == 2 && name[0] == '1') {
    return std::string_view("MTtECPIU").find(name[1]) != std::string_view::npos;
  }
  return false;
}

void level_zero(Terminal& t, char command, RipParameters& p, std::string_view name) {
  switch (command) {
    case 'w': {
      const int x0 = p.number(2), y0 = p.number(2), x1 = p.number(2), y1 = p.number(2);
      const int wrap = p.number(1), size = p.number(1);
      if (p.complete) define_text_window(t.text, x0, y0, x1, y1, wrap != 0, size);
      break;
    }
    case 'v': {
      const int x0 = p.number(2), y0 = p.number(2), x1 = p.number(2), y1 = p.number(2);
      if (!p.complete) break;
      if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
        t.viewport_on = false;
        break;
      }
      if (x0 >= x1 || y0 >= y1 || x0 >= kRipWidth || y0 >= kRipHeight) break;
      t.viewport = {x0, y0, std::min(x1, kRipWidth - 1), std::min(y1, kRipHeight - 1)};
      t.viewport_on = true;
      break;
    }
    case '*':
      reset_windows(t);
      break;
    case 'e':
      erase_text_window(t.screen, t.text, &t.work);
      break;
    case 'E':
      if (t.viewport_on) clear_rect(t.canvas(), t.viewport, 0);
      break;
    case 'g': {
      const int x = p.number(2), y = p.number(2);
      if (p.complete && t.text.shown) move_text_cursor(t.text, x, y);
      break;
    }
    case 'H':
      if (t.text.shown) move_text_cursor(t.text, 0, 0);
      break;
    case '>':
      erase_to_line_end(t.screen, t.text, &t.work);
      break;
    case 'c': {
      const int c = p.number(2);
      if (p.complete) t.pen.color = static_cast<std::uint8_t>(c & kColorMask);
      break;
    }
    case 'Q': {
      std::array<Rgb, 16> palette = t.screen.palette;
      for (Rgb& entry : palette) entry = master_color(p.number(2) % kMasterColors);
      if (p.complete) t.screen.palette = palette;
      break;
    }
    case 'a': {
      const int entry = p.number(2), value = p.number(2);
      if (p.complete) {
        t.screen.palette[static_cast<std::size_t>(entry & kColorMask)] =
            master_color(value % kMasterColors);
      }
      break;
    }
    case 'W': {
      const int mode = p.number(2);
      if (p.complete) t.pen.mode = mode == 1 ? RipWriteMode::exclusive_or : RipWriteMode::copy;
      break;
    }
    case 'm': {
      const int x = p.number(2), y = p.number(2);
      if (p.complete) t.position = {x, y};
      break;
    }
    case 'T':
    case '@': {
      if (command == '@') {
        const int x = p.number(2), y = p.number(2);
        if (!p.complete) break;
        t.position = {x, y};
      }
      const int advance = draw_text(t.canvas(), t.at(t.position.x, t.position.y), p.rest(),
                                    t.pen.color, t.pen.mode, t.font_size, t.vertical_text);
      if (t.vertical_text) {
        t.position.y -= advance;
      } else {
        t.position.x += advance;
      }
      break;
    }
    case 'Y': {
      const int font = p.number(2), direction = p.number(2), size = p.number(2);
      p.number(2);  // reserved
      if (!p.complete) break;
      // Only the bit-mapped font is at hand: the stroked fonts are shown in it, at their size.
      if (font != 0) skip(t, "Y (stroked font)");
      t.vertical_text = direction == 1;
      t.font_size = std::clamp(size, 1, kRipMaxFontSize);
      break;
    }
    case 'X': {
      const int x = p.number(2), y = p.number(2);
      if (p.complete) plot(t.canvas(), t.at(x, y).x, t.at(x, y).y, t.pen.color, RipWriteMode::copy);
      break;
    }
    case 'L':
    case 'R':
    case 'B': {
      const int x0 = p.number(2), y0 = p.number(2), x1 = p.number(2), y1 = p.number(2);
      if (!p.complete) break;
      const RipPoint a = t.at(x0, y0), b = t.at(x1, y1);
      if (command == 'L') {
        draw_line(t.canvas(), a, b, t.pen);
      } else if (command == 'B') {
        fill_bar(t.canvas(), {a.x, a.y, b.x, b.y}, t.fill);
      } else {
        outline(t, {a, {b.x, a.y}, b, {a.x, b.y}}, true);
      }
      break;
    }
    case 'C': {
      const int x = p.number(2), y = p.number(2), r = p.number(2);
      if (p.complete) {
        draw_arc(t.canvas(), t.at(x, y), 0, kRipFullCircle, r, circle_y_radius(r), curve_pen(t));
      }
      break;
    }
    case 'A':
    case 'I': {
      const int x = p.number(2), y = p.number(2), start = p.number(2), end = p.number(2);
      const int r = p.number(2);
      if (!p.complete) break;
      if (command == 'I') {
        fill_pie(t.canvas(), t.at(x, y), start, end, r, circle_y_radius(r), t.fill);
        draw_slice_sides(t, t.at(x, y), start, end, r, circle_y_radius(r));
      } else {
        draw_arc(t.canvas(), t.at(x, y), start, end, r, circle_y_radius(r), curve_pen(t));
      }
      break;
    }
    case 'O':
    case 'V':
    case 'i': {
      const int x = p.number(2), y = p.number(2), start = p.number(2), end = p.number(2);
      const int rx = p.number(2), ry = p.number(2);
      if (!p.complete) break;
      if (command == 'i') {
        fill_pie(t.canvas(), t.at(x, y), start, end, rx, ry, t.fill);
        draw_slice_sides(t, t.at(x, y), start, end, rx, ry);
      } else {
        draw_arc(t.canvas(), t.at(x, y), start, end, rx, ry, curve_pen(t));
      }
      break;
    }
    case 'o': {
      const int x = p.number(2), y = p.number(2), rx = p.number(2), ry = p.number(2);
      if (!p.complete) break;
      fill_ellipse(t.canvas(), t.at(x, y), rx, ry, t.fill);
      draw_arc(t.canvas(), t.at(x, y), 0, kRipFullCircle, rx, ry, curve_pen(t));
      break;
    }
    case 'Z':
      bezier(t, p);
      break;
    case 'P':
    case 'p':
    case 'l': {
      const std::vector<RipPoint> points = polygon_points(t, p);
      if (static_cast<int>(points.size()) < kMinPolygonPoints) break;
      if (command == 'p') fill_polygon(t.canvas(), points, t.fill);
      outline(t, points, command != 'l');
      break;
    }
    case 'F': {
      const int x = p.number(2), y = p.number(2), border = p.number(2);
      if (p.complete) {
        fill_area(t.canvas(), t.at(x, y), static_cast<std::uint8_t>(border & kColorMask), t.fill);
      }
      break;
    }
    case '=': {
      const int style = p.number(2), custom = p.number(4), thickness = p.number(2);
      if (!p.complete) break;
      t.pen.pattern = style == kCustomLineStyle ? static_cast<std::uint16_t>(custom & 0xFFFF)
                      : style >= 0 && style < static_cast<int>(kLinePatterns.size())
                          ? kLinePatterns[static_cast<std::size_t>(style)]
                          : kLinePatterns[0];
      t.pen.thickness = thickness;
      break;
    }
    case 'S': {
      const int style = p.number(2), c = p.number(2);
      if (!p.complete) break;
      t.fill.pattern = style == kCustomFillStyle ? t.custom_pattern
                       : style >= 0 && style < static_cast<int>(kFillPatterns.size())
                           ? kFillPatterns[static_cast<std::size_t>(style)]
                           : kFillPatterns[1];
      t.fill.color = static_cast<std::uint8_t>(c & kColorMask);
      break;
    }
    case 's': {
      std::array<std::uint8_t, 8> rows{};
      for (std::uint8_t& row : rows) row = static_cast<std::uint8_t>(p.number(2) & 0xFF);
      const int c = p.number(2);
      if (!p.complete) break;
      t.custom_pattern = rows;
      t.fill.pattern = rows;
      t.fill.color = static_cast<std::uint8_t>(c & kColorMask);
      break;
    }
    case '#':
      break;
    default:
      skip(t, shown_name(name));
      break;
  }
}

void level_one(Terminal& t, char command, RipParameters& p, std::string_view name) {
  switch (command) {
    case 'K':  // mouse fields are forgotten: nothing on screen
    case 'M':  // a mouse field draws nothing
    case 'D':  // text variables
    case 'W':  // writing an icon file
    case 'F':  // file queries
    case '\x1b':
      break;
    case 'B': {
      RipButtonStyle style;
      if (parse_button_style(p.text, style)) t.button_style = style;
      break;
    }
    case 'U': {
      RipButton button;
      if (!parse_button(p.text, button)) break;
      const RipButtonResult result =
          draw_button(t.canvas(), t.at(0, 0), t.button_style, button, t.font_size, t.clipboard);
      if (result.needed_icon) skip(t, "1U (icon button)");
      break;
    }
    case 'T': {
      const int x0 = p.number(2), y0 = p.number(2), x1 = p.number(2), y1 = p.number(2);
      if (!p.complete) break;
      const RipPoint a = t.at(x0, y0), b = t.at(x1, y1);
      t.region = {true, {a.x, a.y, b.x, b.y}, a.y};
      break;
    }
    case 't':
      region_text(t, p);
      break;
    case 'E':
      t.region.open = false;
      break;
    case 'C': {
      const int x0 = p.number(2), y0 = p.number(2), x1 = p.number(2), y1 = p.number(2);
      if (!p.complete || x0 > x1 || y0 > y1) break;
      const RipPoint a = t.at(x0, y0), b = t.at(x1, y1);
      if (b.x >= kRipWidth || b.y >= kRipHeight) break;
      t.clipboard = get_image(t.whole_screen(), {a.x, a.y, b.x, b.y});
      break;
    }
    case 'P': {
      const int x = p.number(2), y = p.number(2), mode = p.number(2);
      if (!p.complete || t.clipboard.width == 0) break;
      const RipPoint a = t.at(x, y);
      // A paste that would run off the screen's right or bottom edge is not made.
      if (a.x + t.clipboard.width > kRipWidth || a.y + t.clipboard.height > kRipHeight) break;
      const auto image_mode = mode >= 0 && mode <= static_cast<int>(RipImageMode::inverse)
                                  ? static_cast<RipImageMode>(mode)
                                  : RipImageMode::copy;
      put_image(t.canvas(), a, t.clipboard, image_mode);
      break;
    }
    case 'G':
      copy_region(t, p);
      break;
    default:
      // Icons and scenes come from files the caller's disk has and a preview does not.
      skip(t, shown_name(name));
      break;
  }
}

void run_command(Terminal& t, const RipItem& item) {
  const std::string_view name = item.name;
  if (!t.viewport_on && uses_viewport(name)) return;
  RipParameters p{item.parameters};
  if (name.size() == 1) {
    level_zero(t, name[0], p, name);
  } else if (name.size() == 2 && name[0] == '1') {
    level_one(t, name[1], p, name);
  } else if (name.size() == 2 && name[0] == '9' && name[1] == '\x1b') {
    // Block transfer mode: files, nothing on screen.
  } else {
    skip(t, shown_name(name));
  }
}

}  // namespace

void render_rip(std::string_view bytes, RipScreen& screen, RipReport* report,
                std::uint64_t max_work) {
  screen.pixels.fill(0);
  screen.palette = default_palette();
  if (report != nullptr) *report = {};
  Terminal terminal{screen, report};
  RipReader reader{bytes};
  RipItem item;
  // The work is looked at before each command and before each piece of a long text (each byte
  // of text may scroll the whole window), and no single command or piece costs more than a few
  // screens, so the drawing ends close to the limit. It stops only when something is left.
  bool stopped = false;
  while (!stopped && read_rip_item(reader, item)) {
    if (item.kind == RipItem::Kind::command) {
      stopped = terminal.work > max_work;
      if (!stopped) run_command(terminal, item);
      continue;
    }
    for (std::string_view text = item.text; !text.empty();) {
      stopped = terminal.work > max_work;
      if (stopped) break;
      const std::string_view piece = text.substr(0, kTextPiece);
      write_text(screen, terminal.text, piece, &terminal.work);
      text.remove_prefix(piece.size());
    }
    reader.commands_on = terminal.text.rip_commands;
  }
  if (report != nullptr) report->stopped_for_work = stopped;
  // The screenshots show the cursor where the text window's cursor stands, and so does the
  // preview: it tells where the BBS's next prompt will appear.
  draw_text_cursor(screen, terminal.text);
}

}  // namespace nuvik::preview
