// RIP buttons: the style and button commands' records from their fields, and a button drawn as
// the terminal draws it (plain, icon or clipboard image, bevel, chisel, sunken and recessed
// effects, label, shadow, hot key, the pre-selected state), and its note for a missing icon.
// No mouse behaviour: a preview is never clicked.
#pragma once

#include <cstdint>
#include <string_view>

#include "preview/rip_decode.h"
#include "preview/rip_draw.h"

namespace nuvik::preview {

// Style flags (the first flag field) and the second flag field, as the protocol numbers them.
inline constexpr int kButtonClipboard = 1;
inline constexpr int kButtonInvertable = 2;
inline constexpr int kButtonChisel = 8;
inline constexpr int kButtonRecessed = 16;
inline constexpr int kButtonDropShadow = 32;
inline constexpr int kButtonAutoStamp = 64;
inline constexpr int kButtonIcon = 128;
inline constexpr int kButtonPlain = 256;
inline constexpr int kButtonBevel = 512;
inline constexpr int kButtonMouse = 1024;
inline constexpr int kButtonUnderlineHotKey = 2048;
inline constexpr int kButtonSunken = 32768;
inline constexpr int kButtonHighlightHotKey = 2;  // second field
inline constexpr int kButtonLeftJustify = 8;      // second field
inline constexpr int kButtonRightJustify = 16;    // second field
inline constexpr int kButtonSelected = 1;         // the button command's own flags

enum class RipLabelPlace { above = 0, left = 1, center = 2, right = 3, below = 4 };

// Before any style command every field is zero, as in a terminal that has read none.
struct RipButtonStyle {
  int width = 0, height = 0;  // both above zero: every button has this size
  RipLabelPlace place = RipLabelPlace::above;
  int flags = 0;
  int bevel_size = 0;
  std::uint8_t label_color = 0, shadow_color = 0;
  std::uint8_t bright = 0, dark = 0, surface = 0;
  int group = 0;
  int flags2 = 0;
  std::uint8_t hot_key_color = 0, corner_color = 0;
  bool operator==(const RipButtonStyle&) const = default;
};

struct RipButton {
  RipRect box;      // as given, relative to the viewport
  int hot_key = 0;  // a byte value; 255 stands for any key
  int flags = 0;
  std::string_view icon, label, host_command;
};

// The style command's record from its fields as the command table splits them. Colors are
// kept to 0-15 and an unknown label place becomes the center.
[[nodiscard]] RipButtonStyle button_style_from(const RipArguments& style);

// The button command's record from its fields: four corners, hot key, flags, a reserved digit,
// and its text split at "<>" into up to three texts (icon file, label, host command; the host
// command keeps any later "<>").
[[nodiscard]] RipButton button_from(const RipArguments& button);

// The font a label is drawn in: a stroked font when the font style names one that is at hand,
// else the 8x8 font; at the font style's size.
struct RipLabelFont {
  const RipStrokeFont* stroked = nullptr;
  int size = 1;
};

// Text in a label font: how wide and tall it is, and drawing it in copy mode with its cell's top
// at `at` (a stroked font's baseline is a cell lower, or for a button's `label` its font's
// height lower, as the terminal draws labels).
[[nodiscard]] int label_width(const RipLabelFont& font, std::string_view text);
[[nodiscard]] int label_height(const RipLabelFont& font);
void draw_label_text(RipCanvas canvas, const RipLabelFont& font, RipPoint at, std::string_view text,
                     std::uint8_t color, bool label);

// Draws the button at `origin` + its box in the canvas (the viewport), as the terminal does:
// its image (the plain surface, `icon` for an icon button, or the clipboard), its effects, and
// its label in `font`. A button of none of the three kinds, or a clipboard button while the
// clipboard is empty, draws nothing. A pre-selected button (flag 1 of the button) is drawn with
// its image and effects inverted; an invertable one keeps of its label only what lies on it,
// inverted too. The auto-stamp flag copies the drawn image to `clipboard` and turns `style`
// into a clipboard style. An icon button whose icon is missing is the caller's to show
// (draw_missing_icon): `icon` must not be null for one.
void draw_button(RipCanvas canvas, RipPoint origin, RipButtonStyle& style, const RipButton& button,
                 const RipLabelFont& font, const RipImage* icon, RipImage& clipboard);

// What the terminal shows for an icon file it does not have: `first_line` over "not available",
// centered in the terminal's small font (or the 8x8 one, `small` being null) in light red, in a
// dotted frame with its top-left corner at `at`, as wide as the longer line and a margin.
void draw_missing_icon(RipCanvas canvas, RipPoint at, std::string_view first_line,
                       const RipStrokeFont* small);

}  // namespace nuvik::preview
