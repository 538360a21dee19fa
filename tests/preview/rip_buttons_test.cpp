#include "preview/rip_buttons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "preview/rip_commands.h"

namespace {

using nuvik::preview::RipArguments;
using nuvik::preview::RipButton;
using nuvik::preview::RipButtonStyle;
using nuvik::preview::RipImage;
using nuvik::preview::RipScreen;

// The button and style commands' fields, split as the command table lays them out; false, with
// the record left as it was, when a field is missing (the renderer then does not run it).
bool read_button(std::string_view parameters, RipButton& button) {
  RipArguments fields;
  if (!nuvik::preview::split_arguments(parameters, nuvik::preview::find_rip_command("1U")->layout,
                                       fields)) {
    return false;
  }
  button = nuvik::preview::button_from(fields);
  return true;
}

bool read_style(std::string_view parameters, RipButtonStyle& style) {
  RipArguments fields;
  if (!nuvik::preview::split_arguments(parameters, nuvik::preview::find_rip_command("1B")->layout,
                                       fields)) {
    return false;
  }
  style = nuvik::preview::button_style_from(fields);
  return true;
}

struct ButtonRow {
  std::string_view parameters;
  bool read;
  nuvik::preview::RipRect box;
  int hot_key, flags;
  std::string_view icon, label, host_command;
};

TEST(RipButtons, ReadsTheButtonCommand) {
  const ButtonRow rows[] = {
      {"28604Q6G1X20<><E>nter<>^M", true, {80, 216, 170, 232}, 69, 2, "", "<E>nter", "^M"},
      // A "<>" inside the label ends it early; the host command keeps what follows.
      {"1Y14GY1C0000<>35 Callers to A <> B<><>",
       true,
       {70, 40, 610, 48},
       0,
       0,
       "",
       "35 Callers to A ",
       " B<><>"},
      {"000000000000icon", true, {0, 0, 0, 0}, 0, 0, "icon", "", ""},
      {"000000000000icon<>label", true, {0, 0, 0, 0}, 0, 0, "icon", "label", ""},
      {"000000000000<><>host", true, {0, 0, 0, 0}, 0, 0, "", "", "host"},
      {"000000000000", true, {0, 0, 0, 0}, 0, 0, "", "", ""},
      {"00000000000", false, {}, 0, 0, "", "", ""},
  };
  for (const ButtonRow& row : rows) {
    SCOPED_TRACE(std::string(row.parameters));
    RipButton button;
    ASSERT_EQ(read_button(row.parameters, button), row.read);
    if (!row.read) continue;
    EXPECT_EQ(button.box, row.box);
    EXPECT_EQ(button.hot_key, row.hot_key);
    EXPECT_EQ(button.flags, row.flags);
    EXPECT_EQ(button.icon, row.icon);
    EXPECT_EQ(button.label, row.label);
    EXPECT_EQ(button.host_command, row.host_command);
  }
}

TEST(RipButtons, ReadsTheStyleCommand) {
  RipButtonStyle style;
  ASSERT_TRUE(read_style("00000200ZM030E000F080000020807000000", style));
  RipButtonStyle expected;
  expected.place = nuvik::preview::RipLabelPlace::center;
  expected.flags = nuvik::preview::kButtonMouse | nuvik::preview::kButtonPlain | 2;
  expected.bevel_size = 3;
  expected.label_color = 14;
  expected.bright = 15;
  expected.dark = 8;
  expected.flags2 = nuvik::preview::kButtonHighlightHotKey;
  expected.hot_key_color = 8;
  expected.corner_color = 7;
  EXPECT_EQ(style, expected);
  // A style with a field missing is refused and the old one kept; the reserved end may be.
  EXPECT_FALSE(read_style("00000200ZM030E000F0800000208", style));
  EXPECT_EQ(style, expected);
  EXPECT_TRUE(read_style("0000050000000F000F08000000000F07", style));
  EXPECT_EQ(style.place, nuvik::preview::RipLabelPlace::center);  // 5 is no place
}

struct Drawn {
  std::unique_ptr<RipScreen> screen = std::make_unique<RipScreen>();
  RipImage clipboard;
};

// A button from (20,20) to (40,30) labelled "ab", hot key 'b': the terminal leaves the second
// corner's column and row out, so its surface is 20 x 10.
Drawn draw(RipButtonStyle style, std::string_view label = "ab", char hot_key = 'b', int flags = 0) {
  Drawn d;
  RipButton button;
  button.box = {20, 20, 40, 30};
  button.hot_key = static_cast<unsigned char>(hot_key);
  button.flags = flags;
  button.label = label;
  nuvik::preview::draw_button({d.screen.get()}, {0, 0}, style, button, {}, nullptr, d.clipboard);
  return d;
}

RipButtonStyle plain() {
  RipButtonStyle s;
  s.flags = nuvik::preview::kButtonPlain | nuvik::preview::kButtonMouse;
  s.place = nuvik::preview::RipLabelPlace::center;
  s.label_color = 14;
  s.shadow_color = 1;
  s.bright = 15;
  s.dark = 8;
  s.surface = 7;
  s.hot_key_color = 12;
  s.corner_color = 3;
  return s;
}

struct Box {
  int left = 640, top = 350, right = -1, bottom = -1;
  bool operator==(const Box&) const = default;
};

constexpr Box kNothing;

Box box_of(const RipScreen& s, std::uint8_t color) {
  Box b;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (s.at(x, y) != color) continue;
      b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    }
  }
  return b;
}

TEST(RipButtons, CentersTheLabelAndMarksTheHotKey) {
  const Drawn d = draw(plain());
  EXPECT_EQ(box_of(*d.screen, 7), (Box{20, 20, 39, 29}));  // the surface
  // "ab" is 16 pixels wide and 8 high: (20 - 16) / 2 and (10 - 8) / 2 in from the corner.
  const Box label = box_of(*d.screen, 14);
  EXPECT_GE(label.left, 22);
  EXPECT_LE(label.right, 37);
  EXPECT_GE(label.top, 21);
  EXPECT_LE(label.bottom, 28);
  EXPECT_EQ(box_of(*d.screen, 12), kNothing);  // no highlight without the flag
  // Highlighted: 'a' in the label color, the hot key 'b' in its own.
  RipButtonStyle highlight = plain();
  highlight.flags2 = nuvik::preview::kButtonHighlightHotKey;
  const Drawn h = draw(highlight);
  EXPECT_LE(box_of(*h.screen, 14).right, 29);
  const Box hot = box_of(*h.screen, 12);
  EXPECT_GE(hot.left, 30);
  EXPECT_LE(hot.right, 37);
  // Underlined: a pixel below the letter's cell (rows 21 to 28), seven pixels wide, whether the
  // letter has a descender or not.
  RipButtonStyle underline = plain();
  underline.flags |= nuvik::preview::kButtonUnderlineHotKey;
  EXPECT_EQ(box_of(*draw(underline).screen, 12), (Box{30, 30, 36, 30}));
  EXPECT_EQ(box_of(*draw(underline, "ag", 'g').screen, 12), (Box{30, 30, 36, 30}));
  EXPECT_EQ(box_of(*draw(underline, "ag").screen, 12), kNothing);  // no 'b'
  // A button that is no mouse button has no hot key.
  RipButtonStyle still = highlight;
  still.flags &= ~nuvik::preview::kButtonMouse;
  EXPECT_EQ(box_of(*draw(still).screen, 12), kNothing);
}

struct PixelRow {
  const char* what;
  int x, y;
  std::uint8_t color;
};

void expect_pixels(const RipScreen& s, std::initializer_list<PixelRow> rows) {
  for (const PixelRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(s.at(row.x, row.y), row.color) << row.x << "," << row.y;
  }
}

TEST(RipButtons, DrawsTheEffects) {
  RipButtonStyle bevel = plain();
  bevel.flags |= nuvik::preview::kButtonBevel;
  bevel.bevel_size = 2;
  // Two rings round the surface (20..39 x 20..29), bright on top and left, dark on the other
  // sides, each ring's four corners in the corner color: the corners' diagonals.
  expect_pixels(*draw(bevel, "").screen, {{"bright top", 30, 18, 15},
                                          {"bright left", 19, 25, 15},
                                          {"dark right", 41, 25, 8},
                                          {"dark bottom", 30, 31, 8},
                                          {"outer corner", 18, 18, 3},
                                          {"inner corner", 19, 19, 3},
                                          {"top right", 41, 18, 3},
                                          {"bottom left", 18, 31, 3},
                                          {"bottom right", 40, 30, 3},
                                          {"outside", 17, 17, 0}});

  RipButtonStyle chisel = plain();
  chisel.flags |= nuvik::preview::kButtonChisel;
  // 10 high: the groove runs one pixel in (21..38 x 21..28), dark along its top and left,
  // bright inside them and along its right and bottom, dark again inside those.
  expect_pixels(*draw(chisel, "").screen, {{"dark top", 30, 21, 8},
                                           {"dark left", 21, 25, 8},
                                           {"bright inside the top", 30, 22, 15},
                                           {"bright right", 38, 25, 15},
                                           {"bright bottom", 30, 28, 15},
                                           {"dark inside the right", 37, 25, 8},
                                           {"dark inside the bottom", 30, 27, 8},
                                           {"the surface", 30, 25, 7}});

  RipButtonStyle recessed = plain();
  recessed.flags |= nuvik::preview::kButtonRecessed;
  recessed.surface = 9;
  expect_pixels(*draw(recessed, "").screen, {{"the black ring", 19, 25, 0},
                                             {"dark top-left outside it", 18, 25, 8},
                                             {"bright bottom-right", 41, 25, 15},
                                             {"its corner", 18, 18, 3}});

  RipButtonStyle sunken = plain();
  sunken.flags |= nuvik::preview::kButtonSunken;
  expect_pixels(*draw(sunken, "").screen, {{"dark top on the edge", 30, 20, 8},
                                           {"bright right on the edge", 39, 25, 15},
                                           {"its corner", 39, 29, 3},
                                           {"the surface", 30, 25, 7}});

  RipButtonStyle shadow = plain();
  shadow.flags |= nuvik::preview::kButtonDropShadow;
  const Drawn d = draw(shadow);
  const Box label = box_of(*d.screen, 14), dropped = box_of(*d.screen, 1);
  EXPECT_EQ(dropped.right, label.right + 1);
  EXPECT_EQ(dropped.bottom, label.bottom + 1);
}

// A pre-selected button shows inverted (each color XOR 15); an invertable one keeps of its label
// only what lies on the button, inverted too; a button of no kind is not drawn.
TEST(RipButtons, DrawsSelectedButtonsInvertedAndNoneOfNoKind) {
  const Drawn selected = draw(plain(), "ab", 'b', nuvik::preview::kButtonSelected);
  EXPECT_EQ(box_of(*selected.screen, 7 ^ 15), (Box{20, 20, 39, 29}));
  EXPECT_NE(box_of(*selected.screen, 14), kNothing);  // the label as it is, over it
  RipButtonStyle invertable = plain();
  invertable.flags |= nuvik::preview::kButtonInvertable;
  const Drawn inverted = draw(invertable, "ab", 'b', nuvik::preview::kButtonSelected);
  EXPECT_EQ(box_of(*inverted.screen, 14), kNothing);
  EXPECT_NE(box_of(*inverted.screen, 14 ^ 15), kNothing);
  invertable.place = nuvik::preview::RipLabelPlace::right;
  const Drawn beside = draw(invertable, "ab", 'b', nuvik::preview::kButtonSelected);
  EXPECT_EQ(box_of(*beside.screen, 14), kNothing);
  EXPECT_EQ(box_of(*beside.screen, 14 ^ 15), kNothing);
  RipButtonStyle no_kind = plain();
  no_kind.flags &= ~nuvik::preview::kButtonPlain;
  const Drawn none = draw(no_kind);
  for (const auto pixel : none.screen->pixels) ASSERT_EQ(pixel, 0);
}

TEST(RipButtons, AutoStampMakesClipboardButtons) {
  RipButtonStyle stamp = plain();
  stamp.flags |= nuvik::preview::kButtonAutoStamp | nuvik::preview::kButtonBevel;
  stamp.bevel_size = 1;
  Drawn d;
  RipButton button;
  button.box = {20, 20, 40, 30};
  nuvik::preview::draw_button({d.screen.get()}, {0, 0}, stamp, button, {}, nullptr, d.clipboard);
  EXPECT_EQ(d.clipboard.width, 22);  // the button and its bevel
  EXPECT_EQ(d.clipboard.height, 12);
  EXPECT_EQ(stamp.flags & nuvik::preview::kButtonClipboard, nuvik::preview::kButtonClipboard);
  EXPECT_EQ(stamp.flags & nuvik::preview::kButtonPlain, 0);
  // The next button is the clipboard's image at its own corner.
  button.box = {100, 100, 0, 0};
  nuvik::preview::draw_button({d.screen.get()}, {0, 0}, stamp, button, {}, nullptr, d.clipboard);
  expect_pixels(*d.screen, {{"the bevel's corner", 100, 100, 3},
                            {"the surface", 110, 105, 7},
                            {"the dark bottom", 110, 111, 8},
                            {"the far corner", 121, 111, 3}});
  // With an empty clipboard a clipboard button is not drawn.
  Drawn empty;
  nuvik::preview::draw_button({empty.screen.get()}, {0, 0}, stamp, button, {}, nullptr,
                              empty.clipboard);
  for (const auto pixel : empty.screen->pixels) ASSERT_EQ(pixel, 0);
}

}  // namespace
