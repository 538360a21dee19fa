#include "preview/rip_buttons.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "preview/rip_decode.h"
#include "preview/rip_font_8x8.h"

namespace nuvik::preview {

namespace {

constexpr std::string_view kBlockSeparator = "<>";
constexpr std::uint8_t kColorMask = 0x0F;
constexpr int kAnyKey = 255;
// Bevels wider than this are drawn this wide: no screen needs more, and each ring costs a
// pass round the button.
constexpr int kMaxBevelSize = 64;
// The recessed effect: a black ring and a one-pixel bevel outside it.
constexpr int kRecessWidth = 2;
// Pixels between a label beside, above or below a button and the button's outer edge.
constexpr int kLabelGap = 2;
// Label indent from the button's edge when the label is justified left or right.
constexpr int kJustifyIndent = 10;
constexpr int kJustifyIndentChiseled = 20;

struct ChiselInset {
  int min_height, x, y;
};
// How far inside the button the chisel groove runs, by the button's height.
constexpr std::array<ChiselInset, 9> kChiselInsets = {{{0, 1, 1},
                                                       {12, 3, 2},
                                                       {25, 4, 3},
                                                       {40, 6, 5},
                                                       {75, 7, 5},
                                                       {150, 8, 6},
                                                       {200, 10, 7},
                                                       {250, 11, 8},
                                                       {300, 13, 9}}};

std::uint8_t color(int value) { return static_cast<std::uint8_t>(value & kColorMask); }

// A solid run of one color, clipped before it is walked.
void span(RipCanvas canvas, int x0, int y0, int x1, int y1, std::uint8_t c) {
  RipFill fill;
  fill.color = c;
  fill_bar(canvas, {x0, y0, x1, y1}, fill);
}

// A one-pixel frame, `top_left` on its top and left sides and `bottom_right` on the others.
void frame(RipCanvas canvas, RipRect r, std::uint8_t top_left, std::uint8_t bottom_right) {
  span(canvas, r.left, r.top, r.right, r.top, top_left);
  span(canvas, r.left, r.top, r.left, r.bottom, top_left);
  span(canvas, r.left, r.bottom, r.right, r.bottom, bottom_right);
  span(canvas, r.right, r.top, r.right, r.bottom, bottom_right);
}

RipRect grown(RipRect r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

void draw_bevel(RipCanvas canvas, RipRect box, const RipButtonStyle& style) {
  const int size = std::min(style.bevel_size, kMaxBevelSize);
  for (int ring = 1; ring <= size; ++ring) {
    const RipRect r = grown(box, ring);
    frame(canvas, r, style.bright, style.dark);
    plot(canvas, r.right, r.top, style.corner_color, RipWriteMode::copy);
    plot(canvas, r.left, r.bottom, style.corner_color, RipWriteMode::copy);
  }
}

void draw_chisel(RipCanvas canvas, RipRect box, const RipButtonStyle& style) {
  const int height = box.bottom - box.top + 1;
  ChiselInset inset = kChiselInsets[0];
  for (const ChiselInset& row : kChiselInsets) {
    if (height >= row.min_height) inset = row;
  }
  const RipRect groove = {box.left + inset.x, box.top + inset.y, box.right - inset.x,
                          box.bottom - inset.y};
  // A dark frame with a bright one a pixel lower and to the right reads as a cut groove.
  const RipRect dark = {groove.left, groove.top, groove.right - 1, groove.bottom - 1};
  const RipRect bright = {groove.left + 1, groove.top + 1, groove.right, groove.bottom};
  frame(canvas, dark, style.dark, style.dark);
  frame(canvas, bright, style.bright, style.bright);
  // The dark frame's lower and right sides show through inside the bright one.
  span(canvas, dark.left + 1, dark.bottom, dark.right, dark.bottom, style.dark);
  span(canvas, dark.right, dark.top + 1, dark.right, dark.bottom, style.dark);
}

int hot_key_index(std::string_view label, int hot_key) {
  if (hot_key == kAnyKey) return -1;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (static_cast<unsigned char>(label[i]) == static_cast<unsigned>(hot_key)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool has_descender(char c) {
  return kRipFont8x8[static_cast<unsigned char>(c)][kRipGlyphSize - 1] != 0;
}

void draw_label(RipCanvas canvas, RipRect box, RipRect outer, const RipButtonStyle& style,
                const RipButton& button, int font_size) {
  const std::string_view label = button.label;
  if (label.empty()) return;
  const int scale = std::clamp(font_size, 1, kRipMaxFontSize);
  const int cell = kRipGlyphSize * scale;
  const int text_width = cell * static_cast<int>(label.size());
  const int text_height = cell;
  const int box_width = box.right - box.left + 1;
  const int box_height = box.bottom - box.top + 1;
  const int indent = (style.flags & kButtonChisel) != 0 ? kJustifyIndentChiseled : kJustifyIndent;
  int x = box.left + (box_width - text_width) / 2;
  if ((style.flags2 & kButtonLeftJustify) != 0) {
    x = box.left + indent;
  } else if ((style.flags2 & kButtonRightJustify) != 0) {
    x = box.right - indent - text_width + 1;
  }
  int y = box.top + (box_height - text_height) / 2;
  switch (style.place) {
    case RipLabelPlace::above:
      y = outer.top - kLabelGap - text_height;
      break;
    case RipLabelPlace::below:
      y = outer.bottom + kLabelGap + 1;
      break;
    case RipLabelPlace::left:
      x = outer.left - kLabelGap - text_width;
      break;
    case RipLabelPlace::right:
      x = outer.right + kLabelGap + 1;
      break;
    case RipLabelPlace::center:
      break;
  }
  if ((style.flags & kButtonDropShadow) != 0) {
    draw_text(canvas, {x + 1, y + 1}, label, style.shadow_color, RipWriteMode::copy, scale, false);
  }
  draw_text(canvas, {x, y}, label, style.label_color, RipWriteMode::copy, scale, false);
  // Hot keys mark only mouse buttons: a button that cannot be clicked has no key.
  if ((style.flags & kButtonMouse) == 0) return;
  const int hot = hot_key_index(label, button.hot_key);
  if (hot < 0) return;
  const int hot_x = x + hot * cell;
  if ((style.flags2 & kButtonHighlightHotKey) != 0) {
    draw_text(canvas, {hot_x, y}, label.substr(static_cast<std::size_t>(hot), 1),
              style.hot_key_color, RipWriteMode::copy, scale, false);
  }
  if ((style.flags & kButtonUnderlineHotKey) != 0) {
    // Under the baseline, or under the descender of a letter that has one.
    const int under =
        y + (has_descender(label[static_cast<std::size_t>(hot)]) ? cell : cell - scale);
    span(canvas, hot_x, under, hot_x + cell - 1, under, style.hot_key_color);
  }
}

}  // namespace

RipButtonStyle button_style_from(const RipArguments& style) {
  const auto& n = style.number;
  RipButtonStyle s;
  s.width = n[0];
  s.height = n[1];
  s.place = n[2] >= 0 && n[2] <= static_cast<int>(RipLabelPlace::below)
                ? static_cast<RipLabelPlace>(n[2])
                : RipLabelPlace::center;
  s.flags = n[3];
  s.bevel_size = n[4];
  s.label_color = color(n[5]);
  s.shadow_color = color(n[6]);
  s.bright = color(n[7]);
  s.dark = color(n[8]);
  s.surface = color(n[9]);
  s.group = n[10];
  s.flags2 = n[11];
  s.hot_key_color = color(n[12]);
  s.corner_color = color(n[13]);
  return s;
}

RipButton button_from(const RipArguments& button) {
  const auto& n = button.number;
  RipButton b;
  b.box = {n[0], n[1], n[2], n[3]};
  b.hot_key = n[4];
  b.flags = n[5];
  std::string_view text = button.text;
  const std::size_t first = text.find(kBlockSeparator);
  b.icon = text.substr(0, first);
  if (first != std::string_view::npos) {
    text.remove_prefix(first + kBlockSeparator.size());
    const std::size_t second = text.find(kBlockSeparator);
    b.label = text.substr(0, second);
    if (second != std::string_view::npos) {
      b.host_command = text.substr(second + kBlockSeparator.size());
    }
  }
  return b;
}

RipButtonResult draw_button(RipCanvas canvas, RipPoint origin, RipButtonStyle& style,
                            const RipButton& button, int font_size, RipImage& clipboard) {
  RipButtonResult result;
  // The first corner is the button's; the second counts only for a button sized by it.
  RipRect box = {origin.x + button.box.left, origin.y + button.box.top, origin.x + button.box.right,
                 origin.y + button.box.bottom};
  if (style.width > 0 && style.height > 0) {
    box.right = box.left + style.width - 1;
    box.bottom = box.top + style.height - 1;
  } else if ((style.flags & kButtonClipboard) == 0) {
    box = {std::min(box.left, box.right), std::min(box.top, box.bottom),
           std::max(box.left, box.right), std::max(box.top, box.bottom)};
  }
  if ((style.flags & kButtonClipboard) != 0) {
    if (clipboard.width == 0) return result;
    box.right = box.left + clipboard.width - 1;
    box.bottom = box.top + clipboard.height - 1;
    put_image(canvas, {box.left, box.top}, clipboard, RipImageMode::copy);
  } else if ((style.flags & kButtonIcon) != 0) {
    result.needed_icon = true;
  } else if ((style.flags & kButtonPlain) != 0) {
    span(canvas, box.left, box.top, box.right, box.bottom, style.surface);
  }
  RipRect outer = box;
  if ((style.flags & kButtonBevel) != 0) {
    draw_bevel(canvas, box, style);
    outer = grown(box, std::min(style.bevel_size, kMaxBevelSize));
  }
  if ((style.flags & kButtonChisel) != 0) draw_chisel(canvas, box, style);
  if ((style.flags & kButtonSunken) != 0) frame(canvas, grown(box, -1), style.dark, style.bright);
  if ((style.flags & kButtonAutoStamp) != 0) {
    clipboard = get_image(canvas, intersection(outer, canvas.clip));
    style.flags &= ~(kButtonIcon | kButtonPlain | kButtonChisel | kButtonBevel | kButtonAutoStamp |
                     kButtonSunken);
    style.flags |= kButtonClipboard;
  }
  if ((style.flags & kButtonRecessed) != 0) {
    frame(canvas, grown(outer, 1), 0, 0);
    frame(canvas, grown(outer, kRecessWidth), style.dark, style.bright);
    outer = grown(outer, kRecessWidth);
  }
  draw_label(canvas, box, outer, style, button, font_size);
  return result;
}

}  // namespace nuvik::preview
