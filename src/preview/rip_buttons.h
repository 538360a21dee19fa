// RIP buttons: the style and button commands read into records, and a button drawn as the
// terminal draws it (image, bevel, chisel, sunken and recessed effects, label, shadow, hot key).
// No mouse behaviour: a preview is never clicked.
#pragma once

#include <cstdint>
#include <string_view>

#include "preview/rip_decode.h"
#include "preview/rip_draw.h"

namespace nuvik::preview {

// Style flags (the first flag field) and the second flag field, as the protocol numbers them.
inline constexpr int kButtonClipboard = 1;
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

// What drawing a button did beyond the screen: whether it needed an icon file, which a preview
// does not have (the label and effects are drawn all the same).
struct RipButtonResult {
  bool needed_icon = false;
};

// Draws the button at `origin` + its box in the canvas (the viewport), the label in the 8x8 font
// at `font_size`. A clipboard button takes `clipboard` as its image and is skipped when the
// clipboard is empty; the auto-stamp flag copies the drawn image to `clipboard` and turns
// `style` into a clipboard style, as the terminal does.
RipButtonResult draw_button(RipCanvas canvas, RipPoint origin, RipButtonStyle& style,
                            const RipButton& button, int font_size, RipImage& clipboard);

}  // namespace nuvik::preview
