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

// A 21 x 11 button at (20,20) labelled "ab", hot key 'b'.
Drawn draw(RipButtonStyle style, std::string_view label = "ab", char hot_key = 'b') {
  Drawn d;
  RipButton button;
  button.box = {20, 20, 40, 30};
  button.hot_key = static_cast<unsigned char>(hot_key);
  button.label = label;
  nuvik::preview::draw_button({d.screen.get()}, {0, 0}, style, button, 1, d.clipboard);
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
  EXPECT_EQ(box_of(*d.screen, 7), (Box{20, 20, 40, 30}));  // the surface
  // "ab" is 16 pixels wide and 8 high: (21 - 16) / 2 and (11 - 8) / 2 in from the corner.
  const Box label = box_of(*d.screen, 14);
  EXPECT_GE(label.left, 22);
  EXPECT_LE(label.right, 37);
  EXPECT_GE(label.top, 21);
  EXPECT_LE(label.bottom, 28);
  EXPECT_EQ(box_of(*d.screen, 12), (Box{640, 350, -1, -1}));  // no highlight without the flag
  // Highlighted: 'a' in the label color, the hot key 'b' in its own.
  RipButtonStyle highlight = plain();
  highlight.flags2 = nuvik::preview::kButtonHighlightHotKey;
  const Drawn h = draw(highlight);
  EXPECT_LE(box_of(*h.screen, 14).right, 29);
  const Box hot = box_of(*h.screen, 12);
  EXPECT_GE(hot.left, 30);
  EXPECT_LE(hot.right, 37);
  // Underlined: the row under the baseline, or under the descender for a 'g'. The label's top
  // row is 21; in the 8x8 font at size 1 the baseline is its row 6 and a descender's lowest
  // pixel its row 7, so the line goes on row 7 (y 28), or for 'g' a row lower (y 29).
  RipButtonStyle underline = plain();
  underline.flags |= nuvik::preview::kButtonUnderlineHotKey;
  EXPECT_EQ(box_of(*draw(underline).screen, 12), (Box{30, 28, 37, 28}));
  EXPECT_EQ(box_of(*draw(underline, "ag", 'g').screen, 12), (Box{30, 29, 37, 29}));
  EXPECT_EQ(box_of(*draw(underline, "ag").screen, 12), (Box{640, 350, -1, -1}));  // no 'b'
  // A button that is no mouse button has no hot key.
  RipButtonStyle still = highlight;
  still.flags &= ~nuvik::preview::kButtonMouse;
  EXPECT_EQ(box_of(*draw(still).screen, 12), (Box{640, 350, -1, -1}));
}

TEST(RipButtons, DrawsTheEffects) {
  RipButtonStyle bevel = plain();
  bevel.flags |= nuvik::preview::kButtonBevel;
  bevel.bevel_size = 2;
  Drawn d = draw(bevel);
  const RipScreen& s = *d.screen;
  EXPECT_EQ(s.at(19, 19), 15);  // bright top-left
  EXPECT_EQ(s.at(30, 18), 15);
  EXPECT_EQ(s.at(41, 31), 8);  // dark bottom-right
  EXPECT_EQ(s.at(42, 25), 8);
  EXPECT_EQ(s.at(41, 19), 3);  // the corners where bright meets dark
  EXPECT_EQ(s.at(18, 32), 3);
  EXPECT_EQ(s.at(17, 17), 0);

  RipButtonStyle chisel = plain();
  chisel.flags |= nuvik::preview::kButtonChisel;
  d = draw(chisel);
  // 11 high: the groove runs one pixel in, dark with bright a pixel lower and to the right.
  EXPECT_EQ(d.screen->at(21, 21), 8);
  EXPECT_EQ(d.screen->at(38, 21), 8);
  EXPECT_EQ(d.screen->at(22, 22), 15);
  EXPECT_EQ(d.screen->at(39, 29), 15);

  RipButtonStyle recessed = plain();
  recessed.flags |= nuvik::preview::kButtonRecessed;
  recessed.surface = 9;
  d = draw(recessed);
  EXPECT_EQ(d.screen->at(19, 25), 0);  // the black ring
  EXPECT_EQ(d.screen->at(18, 25), 8);  // the sunk bevel outside it: dark top-left
  EXPECT_EQ(d.screen->at(42, 25), 15);

  RipButtonStyle shadow = plain();
  shadow.flags |= nuvik::preview::kButtonDropShadow;
  d = draw(shadow);
  const Box label = box_of(*d.screen, 14), dropped = box_of(*d.screen, 1);
  EXPECT_EQ(dropped.right, label.right + 1);
  EXPECT_EQ(dropped.bottom, label.bottom + 1);
}

TEST(RipButtons, AutoStampMakesClipboardButtons) {
  RipButtonStyle stamp = plain();
  stamp.flags |= nuvik::preview::kButtonAutoStamp | nuvik::preview::kButtonBevel;
  stamp.bevel_size = 1;
  Drawn d;
  RipButton button;
  button.box = {20, 20, 40, 30};
  nuvik::preview::draw_button({d.screen.get()}, {0, 0}, stamp, button, 1, d.clipboard);
  EXPECT_EQ(d.clipboard.width, 23);  // the button and its bevel
  EXPECT_EQ(d.clipboard.height, 13);
  EXPECT_EQ(stamp.flags & nuvik::preview::kButtonClipboard, nuvik::preview::kButtonClipboard);
  EXPECT_EQ(stamp.flags & nuvik::preview::kButtonPlain, 0);
  // The next button is the clipboard's image at its own corner.
  button.box = {100, 100, 0, 0};
  nuvik::preview::draw_button({d.screen.get()}, {0, 0}, stamp, button, 1, d.clipboard);
  EXPECT_EQ(d.screen->at(100, 100), 15);
  EXPECT_EQ(d.screen->at(110, 105), 7);
  EXPECT_EQ(d.screen->at(122, 112), 8);
  // With an empty clipboard a clipboard button is not drawn.
  Drawn empty;
  nuvik::preview::draw_button({empty.screen.get()}, {0, 0}, stamp, button, 1, empty.clipboard);
  for (const auto pixel : empty.screen->pixels) ASSERT_EQ(pixel, 0);
}

}  // namespace
