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
constexpr int kRecessLabelGap = 2;
// Pixels between a label beside, above or below a button and the button's outer edge, as the
// terminal places them: the label's cell ends this far above or left of the edge, and starts
// this far below or right of it.
constexpr int kLabelGapAbove = 5;
constexpr int kLabelGapBelow = 2;
constexpr int kLabelGapLeft = 8;
constexpr int kLabelGapRight = 8;
// A label beside a button stands a pixel lower than one centered in it.
constexpr int kSideLabelDrop = 1;
constexpr int kCenteringRowsPerSize = 2;
// Label indent from the button's edge when the label is justified left or right.
constexpr int kJustifyIndent = 10;
constexpr int kJustifyIndentChiseled = 20;

// The terminal's frame for a missing icon: light red, dotted (as the protocol's dotted line
// style), 37 pixels tall, the text in its small font at its own size with 12 pixels either side
// of the longer line; the first line's cell starts 6 pixels below the top, the second 14 lower.
constexpr std::uint8_t kMissingIconColor = 12;
constexpr std::uint16_t kMissingIconPattern = 0xCCCC;
constexpr int kMissingIconHeight = 37;
constexpr int kMissingIconMargin = 12;
constexpr int kMissingIconFirstLine = 6;
constexpr int kMissingIconLineStep = 14;
constexpr int kMissingIconFontSize = 4;
constexpr std::string_view kNotAvailable = "not available";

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

// One ring of a bevel: a frame with its four corners in the corner color, so that rings
// around each other draw the corners' diagonals.
void ring(RipCanvas canvas, RipRect r, std::uint8_t top_left, std::uint8_t bottom_right,
          std::uint8_t corner) {
  frame(canvas, r, top_left, bottom_right);
  for (const RipPoint at : {RipPoint{r.left, r.top}, RipPoint{r.right, r.top},
                            RipPoint{r.left, r.bottom}, RipPoint{r.right, r.bottom}}) {
    plot(canvas, at.x, at.y, corner, RipWriteMode::copy);
  }
}

void draw_bevel(RipCanvas canvas, RipRect box, const RipButtonStyle& style) {
  const int size = std::min(style.bevel_size, kMaxBevelSize);
  for (int k = 1; k <= size; ++k) {
    ring(canvas, grown(box, k), style.bright, style.dark, style.corner_color);
  }
}

void draw_chisel(RipCanvas canvas, RipRect box, const RipButtonStyle& style) {
  const int height = box.bottom - box.top + 1;
  ChiselInset inset = kChiselInsets[0];
  for (const ChiselInset& row : kChiselInsets) {
    if (height >= row.min_height) inset = row;
  }
  const RipRect g = {box.left + inset.x, box.top + inset.y, box.right - inset.x,
                     box.bottom - inset.y};
  // A groove: dark along its top and left, bright a pixel inside them and along its right and
  // bottom, and dark again a pixel inside those, as the terminal cuts it.
  span(canvas, g.left, g.top, g.right, g.top, style.dark);
  span(canvas, g.left, g.top, g.left, g.bottom, style.dark);
  span(canvas, g.left + 1, g.top + 1, g.right, g.top + 1, style.bright);
  span(canvas, g.left + 1, g.top + 1, g.left + 1, g.bottom, style.bright);
  span(canvas, g.right, g.top + 1, g.right, g.bottom, style.bright);
  span(canvas, g.left + 1, g.bottom, g.right, g.bottom, style.bright);
  span(canvas, g.left + 2, g.bottom - 1, g.right - 1, g.bottom - 1, style.dark);
  span(canvas, g.right - 1, g.top + 2, g.right - 1, g.bottom - 1, style.dark);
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

// The height a label is centered on: its cell, but for the 8x8 font at sizes above 1 two pixels
// a size less, which places it as the terminal's pictures show.
int centered_height(const RipLabelFont& font) {
  if (font.stroked != nullptr) return label_height(font);
  const int size = std::clamp(font.size, 1, kRipMaxFontSize);
  return label_height(font) - kCenteringRowsPerSize * (size - 1);
}

void draw_label(RipCanvas canvas, RipRect box, RipRect outer, const RipButtonStyle& style,
                const RipButton& button, const RipLabelFont& font) {
  const std::string_view label = button.label;
  if (label.empty()) return;
  const int text_width = label_width(font, label);
  const int text_height = label_height(font);
  const int box_width = box.right - box.left + 1;
  const int box_height = box.bottom - box.top + 1;
  const int indent = (style.flags & kButtonChisel) != 0 ? kJustifyIndentChiseled : kJustifyIndent;
  int x = box.left + (box_width - text_width) / 2;
  if ((style.flags2 & kButtonLeftJustify) != 0) {
    x = box.left + indent;
  } else if ((style.flags2 & kButtonRightJustify) != 0) {
    x = box.right - indent - text_width + 1;
  }
  int y = box.top + (box_height - centered_height(font)) / 2;
  switch (style.place) {
    case RipLabelPlace::above:
      y = outer.top - kLabelGapAbove - text_height;
      break;
    case RipLabelPlace::below:
      y = outer.bottom + kLabelGapBelow;
      break;
    case RipLabelPlace::left:
      x = outer.left - kLabelGapLeft - text_width;
      y += kSideLabelDrop;
      break;
    case RipLabelPlace::right:
      x = outer.right + kLabelGapRight;
      y += kSideLabelDrop;
      break;
    case RipLabelPlace::center:
      break;
  }
  if ((style.flags & kButtonDropShadow) != 0) {
    draw_label_text(canvas, font, {x + 1, y + 1}, label, style.shadow_color, true);
  }
  draw_label_text(canvas, font, {x, y}, label, style.label_color, true);
  // Hot keys mark only mouse buttons: a button that cannot be clicked has no key.
  if ((style.flags & kButtonMouse) == 0) return;
  const int hot = hot_key_index(label, button.hot_key);
  if (hot < 0) return;
  const auto at = static_cast<std::size_t>(hot);
  const int hot_x = x + label_width(font, label.substr(0, at));
  const std::string_view key = label.substr(at, 1);
  if ((style.flags2 & kButtonHighlightHotKey) != 0) {
    draw_label_text(canvas, font, {hot_x, y}, key, style.hot_key_color, true);
  }
  if ((style.flags & kButtonUnderlineHotKey) != 0) {
    // A pixel below the label's cell, one pixel short of the letter's width, as the terminal
    // draws it under any letter.
    const int under = y + text_height + 1;
    span(canvas, hot_x, under, hot_x + label_width(font, key) - 2, under, style.hot_key_color);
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

int label_width(const RipLabelFont& font, std::string_view text) {
  if (font.stroked != nullptr) return stroke_text_width(*font.stroked, text, font.size);
  return kRipGlyphSize * std::clamp(font.size, 1, kRipMaxFontSize) * static_cast<int>(text.size());
}

int label_height(const RipLabelFont& font) {
  if (font.stroked != nullptr) return stroke_cell_height(*font.stroked, font.size);
  return kRipGlyphSize * std::clamp(font.size, 1, kRipMaxFontSize);
}

void draw_label_text(RipCanvas canvas, const RipLabelFont& font, RipPoint at, std::string_view text,
                     std::uint8_t color, bool label) {
  if (font.stroked != nullptr) {
    // A label's baseline stands its font's height below `at`, where other text drawn at `at`
    // has it a whole cell below: the terminal puts a label's descenders inside its cell.
    const int above_baseline = stroke_scale(font.size).of(font.stroked->top);
    const int raise = label ? stroke_cell_height(*font.stroked, font.size) - above_baseline : 0;
    draw_stroke_text(canvas, *font.stroked, {at.x, at.y - raise}, text, color, font.size, false);
  } else {
    draw_text(canvas, at, text, color, RipWriteMode::copy, font.size, false);
  }
}

void draw_button(RipCanvas canvas, RipPoint origin, RipButtonStyle& style, const RipButton& button,
                 const RipLabelFont& font, const RipImage* icon, RipImage& clipboard) {
  const bool from_clipboard = (style.flags & kButtonClipboard) != 0;
  const bool from_icon = !from_clipboard && (style.flags & kButtonIcon) != 0;
  const bool plain = !from_clipboard && !from_icon && (style.flags & kButtonPlain) != 0;
  if (!from_clipboard && !from_icon && !plain) return;
  const RipImage* image = from_clipboard ? &clipboard : from_icon ? icon : nullptr;
  if ((from_clipboard || from_icon) && (image == nullptr || image->width == 0)) return;
  // The first corner is the button's; the second counts only for a button sized by it.
  RipRect box = {origin.x + button.box.left, origin.y + button.box.top, origin.x + button.box.right,
                 origin.y + button.box.bottom};
  if (image != nullptr) {
    box.right = box.left + image->width - 1;
    box.bottom = box.top + image->height - 1;
    // An image button is always stamped in copy mode, whatever the clipboard holds after.
    put_image(canvas, {box.left, box.top}, *image, RipImageMode::copy);
  } else if (style.width > 0 && style.height > 0) {
    box.right = box.left + style.width - 1;
    box.bottom = box.top + style.height - 1;
  } else {
    // The terminal leaves the second corner's column and row out of the button.
    box = {std::min(box.left, box.right), std::min(box.top, box.bottom),
           std::max(box.left, box.right) - 1, std::max(box.top, box.bottom) - 1};
  }
  if (plain) span(canvas, box.left, box.top, box.right, box.bottom, style.surface);
  RipRect outer = box;
  if ((style.flags & kButtonBevel) != 0) {
    draw_bevel(canvas, box, style);
    outer = grown(box, std::min(style.bevel_size, kMaxBevelSize));
  }
  if ((style.flags & kButtonChisel) != 0) draw_chisel(canvas, box, style);
  if ((style.flags & kButtonSunken) != 0) {
    ring(canvas, box, style.dark, style.bright, style.corner_color);
  }
  if ((style.flags & kButtonAutoStamp) != 0) {
    clipboard = get_image(canvas, intersection(outer, canvas.clip));
    style.flags &= ~(kButtonIcon | kButtonPlain | kButtonChisel | kButtonBevel | kButtonAutoStamp |
                     kButtonSunken);
    style.flags |= kButtonClipboard;
  }
  // A pre-selected button's image and bevel show inverted; its recess does not.
  const RipRect image_and_bevel = outer;
  if ((style.flags & kButtonRecessed) != 0) {
    frame(canvas, grown(outer, 1), 0, 0);
    ring(canvas, grown(outer, kRecessWidth), style.dark, style.bright, style.corner_color);
    outer = grown(outer, kRecessWidth);
  }
  // Where the terminal puts a label beside the button, as its pictures show: a recessed button's
  // label keeps two more pixels off, and a clipboard button's right and bottom edge lie a pixel
  // further out for its label than its image.
  RipRect label_outer = outer;
  if ((style.flags & kButtonRecessed) != 0) label_outer = grown(label_outer, kRecessLabelGap);
  if (from_clipboard) {
    ++label_outer.right;
    ++label_outer.bottom;
  }
  const bool selected = (button.flags & kButtonSelected) != 0;
  if (selected && (style.flags & kButtonInvertable) != 0) {
    // The selected image of an invertable button is its whole picture inverted, label and all:
    // what of the label lies off the button is not part of it.
    RipCanvas on_button = canvas;
    on_button.clip = intersection(outer, canvas.clip);
    draw_label(on_button, box, label_outer, style, button, font);
    invert_rect(canvas, image_and_bevel);
    return;
  }
  if (selected) invert_rect(canvas, image_and_bevel);
  draw_label(canvas, box, label_outer, style, button, font);
}

void draw_missing_icon(RipCanvas canvas, RipPoint at, std::string_view first_line,
                       const RipStrokeFont* small) {
  const RipLabelFont font{small, small != nullptr ? kMissingIconFontSize : 1};
  const int width = std::max(label_width(font, first_line), label_width(font, kNotAvailable)) +
                    2 * kMissingIconMargin;
  RipPen dotted;
  dotted.color = kMissingIconColor;
  dotted.pattern = kMissingIconPattern;
  const RipPoint corners[] = {at,
                              {at.x + width, at.y},
                              {at.x + width, at.y + kMissingIconHeight},
                              {at.x, at.y + kMissingIconHeight}};
  // The frame's sides in the order the terminal draws a rectangle, each pattern starting at the
  // corner it comes from.
  for (std::size_t i = 0; i < 4; ++i) {
    draw_line(canvas, corners[i], corners[(i + 1) % 4], dotted, true);
  }
  const int first_top = at.y + kMissingIconFirstLine;
  const int second_top = first_top + kMissingIconLineStep;
  draw_label_text(canvas, font, {at.x + (width - label_width(font, first_line)) / 2, first_top},
                  first_line, kMissingIconColor, false);
  draw_label_text(canvas, font, {at.x + (width - label_width(font, kNotAvailable)) / 2, second_top},
                  kNotAvailable, kMissingIconColor, false);
}

}  // namespace nuvik::preview
