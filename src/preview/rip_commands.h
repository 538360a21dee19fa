// The RIP commands the renderer knows, each declared once in one table: its name (level digits
// and letter), its parameter layout, whether it draws inside the viewport, and its handler; and
// the terminal's drawing state that the handlers share. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "preview/rip_buttons.h"
#include "preview/rip_decode.h"
#include "preview/rip_draw.h"
#include "preview/rip_render.h"
#include "preview/rip_text_window.h"

namespace nuvik::preview {

// What a terminal starts with and a reset brings back: a pen of color 0 (the last color command's
// color stays, 15 at the start) and solid fills in color 7, as the terminal's pictures show.
inline constexpr std::uint8_t kRipStartColor = 15;
inline constexpr std::uint8_t kRipResetPenColor = 0;
inline constexpr std::uint8_t kRipResetFillColor = 7;

struct RipTextRegion {
  bool open = false;
  RipRect box;
  int next_top = 0;
};

// The terminal as the commands leave it: the screen, the viewport and pens, the clipboard, the
// text window and the report of what was not drawn.
struct RipTerminal {
  RipTerminal(RipScreen& on, RipReport* to);

  RipScreen& screen;
  RipReport* report;
  RipFiles* files = nullptr;  // the caller's fonts and icons, when there are any
  RipRect viewport = kRipFullScreen;
  bool viewport_on = true;
  // The pen's color is the terminal's graphics pen: a reset makes it 0, though `color`, the one
  // the last color command set, stays. Lines, outlines and text draw with the pen; filled ovals,
  // polygons, pie slices and curves take `color` up into the pen first.
  RipPen pen;
  std::uint8_t color = kRipStartColor;
  RipFill fill;
  std::array<std::uint8_t, 8> custom_pattern{};
  int font = 0;  // 0 the 8x8 font, 1 to kRipStrokeFonts a stroked one
  int font_size = 1;
  bool vertical_text = false;
  RipPoint position;  // the drawing position, from the viewport's corner
  RipButtonStyle button_style;
  RipImage clipboard;
  RipTextWindow text;
  RipTextRegion region;
  std::uint64_t work = 0;  // done so far, as RipCanvas counts it, against the render's limit
  std::uint64_t max_work = kRipMaxWork;

  [[nodiscard]] RipCanvas canvas() { return {&screen, viewport, &work, max_work}; }
  [[nodiscard]] RipCanvas whole_screen() { return {&screen, kRipFullScreen, &work, max_work}; }
  [[nodiscard]] RipPoint at(int x, int y) const { return {viewport.left + x, viewport.top + y}; }
};

using RipHandler = void (*)(RipTerminal&, const RipArguments&);

struct RipCommand {
  std::string_view name;  // "L", "1U", "9\x1b"
  RipLayout layout;
  // Drawn inside the viewport: read but not run while the viewport is switched off.
  bool in_viewport = false;
  RipHandler run = nullptr;
};

// The whole table, and its entry for a command name (null for a command the renderer does not
// know).
[[nodiscard]] std::span<const RipCommand> rip_commands();
[[nodiscard]] const RipCommand* find_rip_command(std::string_view name);

// The palette a terminal starts with and goes back to on a reset.
[[nodiscard]] std::array<Rgb, 16> default_rip_palette();

// Lists a command in the report as not drawn, once; `name` is shown with bytes outside
// printable ASCII as \xNN.
void report_not_drawn(RipTerminal& t, std::string_view name);

}  // namespace nuvik::preview
