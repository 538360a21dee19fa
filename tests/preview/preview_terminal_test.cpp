#include "preview/preview_terminal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "preview/terminal_support.h"

namespace {

using nuvik::preview::BulletinForm;
using nuvik::preview::RgbPicture;
using nuvik::preview::TextScreen;

#define ESC "\x1b"
#define CRLF "\r\n"

constexpr std::uint32_t kUpperHalfBlock = 0x2580;

// The shared encoder the console and the preview both write glyphs with: one, two and three
// bytes, and a control byte as its glyph.
TEST(Cp437Glyphs, AreWrittenInUtf8) {
  const std::pair<unsigned char, std::string_view> rows[] = {
      {'A', "A"},
      {0x00, " "},
      {0xE1, "\xC3\x9F"},      // U+00DF sharp s
      {0x1B, "\xE2\x86\x90"},  // U+2190 left arrow
      {0xDB, "\xE2\x96\x88"},  // U+2588 full block
  };
  for (const auto& [byte, utf8] : rows) {
    SCOPED_TRACE(static_cast<int>(byte));
    EXPECT_EQ(nuvik::platform::cp437_glyph_utf8(byte).view(), utf8);
  }
}

TextScreen screen_of(std::string_view bytes, BulletinForm form = BulletinForm::ansi) {
  TextScreen screen;
  nuvik::preview::interpret_text(bytes, form, screen);
  return screen;
}

RgbPicture solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  RgbPicture picture;
  picture.width = width;
  picture.height = height;
  for (int k = 0; k < width * height; ++k) picture.rgb.insert(picture.rgb.end(), {r, g, b});
  return picture;
}

void paint(RgbPicture& picture, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::size_t at = picture.offset(x, y);
  picture.rgb[at] = r;
  picture.rgb[at + 1] = g;
  picture.rgb[at + 2] = b;
}

// Every escape in the output opens an SGR sequence of ours, and no other control byte than the
// line end is there: nothing in a file can steer the terminal.
void expect_only_our_sequences(std::string_view out) {
  for (std::size_t k = 0; k < out.size(); ++k) {
    const auto byte = static_cast<unsigned char>(out[k]);
    if (byte == '\n') continue;
    ASSERT_FALSE(byte < 0x20 && byte != 0x1B) << "control byte " << int{byte} << " at " << k;
    ASSERT_NE(byte, 0x7F) << "at " << k;
    if (byte != 0x1B) continue;
    ASSERT_LT(k + 1, out.size());
    ASSERT_EQ(out[k + 1], '[') << "at " << k;
    std::size_t end = k + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    ASSERT_LT(end, out.size());
    ASSERT_EQ(out[end], 'm') << "at " << k;
    k = end;
  }
}

TEST(TerminalText, ShowsTheCellsWithTheirColors) {
  const TextScreen screen =
      screen_of(ESC "[1;33;44mAB" ESC "[0m" CRLF "\xb3\x01\xdb" CRLF ESC "[5;31mZ" ESC "[0m");
  const std::string out = nuvik::preview::text_screen_for_terminal(screen);
  const auto shown = preview_test::show_on_terminal(out, 80, 6);
  EXPECT_EQ(shown.at(0, 0).code_point, U'A');
  EXPECT_EQ(shown.at(0, 0).foreground, 11);  // bright yellow
  EXPECT_EQ(shown.at(0, 0).background, 4);   // blue
  EXPECT_EQ(shown.at(1, 0).code_point, U'B');
  EXPECT_EQ(shown.at(2, 0).foreground, 7);  // the rest of the row in the file's own grey on black
  EXPECT_EQ(shown.at(79, 0).background, 0);
  EXPECT_EQ(shown.at(0, 1).code_point, 0x2502u);  // code page 437 box drawing
  EXPECT_EQ(shown.at(1, 1).code_point, 0x263Au);  // a control byte shows as its glyph
  EXPECT_EQ(shown.at(2, 1).code_point, 0x2588u);
  EXPECT_EQ(shown.at(0, 2).code_point, U'Z');
  EXPECT_EQ(shown.at(0, 2).foreground, 1);
  EXPECT_TRUE(shown.at(0, 2).blink);
  EXPECT_FALSE(shown.at(1, 2).blink);
  // Nothing below the text, and the terminal's own colors back at the end.
  EXPECT_EQ(shown.at(0, 3).code_point, 0u);
  EXPECT_EQ(shown.cursor_row, 3);
  EXPECT_EQ(shown.cursor_column, 0);
  EXPECT_TRUE(shown.pen_reset);
  expect_only_our_sequences(out);
}

TEST(TerminalText, PassesNoSequenceOfTheFileOn) {
  // A title, a reset, the alternate screen, a bell, a backspace, a C1 introducer (0x9B) and
  // unknown sequences: a file's attempts to act on the operator's terminal.
  const std::string_view hostile = ESC
      "]0;owned"
      "\x07" ESC "c" ESC
      "[?1049h"
      "\x08"
      "\x9b"
      "2J" ESC "[6n" ESC "P1$r" ESC
      "\\"
      "\x7f" ESC "[31mred";
  for (const BulletinForm form : {BulletinForm::ansi, BulletinForm::plain}) {
    SCOPED_TRACE(nuvik::preview::form_name(form));
    const std::string out = nuvik::preview::text_screen_for_terminal(screen_of(hostile, form));
    expect_only_our_sequences(out);
    // 0x9B is a cent sign on a PC, never a sequence.
    EXPECT_NE(out.find("\xc2\xa2"), std::string::npos);
  }
}

struct ScaleRow {
  const char* name;
  RgbPicture picture;
  int width;
  int height;
  std::vector<std::uint8_t> expected;  // the scaled picture's RGB bytes; empty for none
};

TEST(ScaleDownByArea, AveragesWhatEachPixelCovers) {
  RgbPicture line = solid(8, 2, 0, 0, 0);
  paint(line, 3, 0, 255, 255, 255);
  paint(line, 3, 1, 255, 255, 255);
  RgbPicture halves = solid(2, 4, 200, 0, 0);
  for (int x = 0; x < 2; ++x) {
    paint(halves, x, 2, 0, 0, 100);
    paint(halves, x, 3, 0, 0, 100);
  }
  RgbPicture thirds = solid(3, 1, 0, 0, 0);
  paint(thirds, 1, 0, 90, 90, 90);
  const ScaleRow rows[] = {
      {"a thin line still tints its pixel", line, 1, 1, {32, 32, 32}},
      {"the same size keeps every pixel", halves, 2, 4, halves.rgb},
      {"upper and lower halves", halves, 1, 2, {200, 0, 0, 0, 0, 100}},
      {"a pixel split between two", thirds, 2, 1, {30, 30, 30, 30, 30, 30}},
      {"no pixels", RgbPicture{}, 1, 1, {}},
      {"larger than the picture", halves, 3, 4, {}},
      {"no size", halves, 0, 1, {}},
  };
  for (const ScaleRow& row : rows) {
    SCOPED_TRACE(row.name);
    const RgbPicture scaled =
        nuvik::preview::scale_down_by_area(row.picture, row.width, row.height);
    EXPECT_EQ(scaled.rgb, row.expected);
    if (!row.expected.empty()) {
      EXPECT_EQ(scaled.width, row.width);
      EXPECT_EQ(scaled.height, row.height);
    }
  }
}

// A 640x350 picture, red above and blue below, shown 80 columns wide: a 4:3 screen of 80x60
// half-block pixels in 30 rows.
TEST(TerminalPicture, FitsTheWidthInHalfBlocks) {
  RgbPicture picture = solid(640, 350, 255, 0, 0);
  for (int y = 175; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) paint(picture, x, y, 0, 0, 255);
  }
  const std::string out = nuvik::preview::picture_for_terminal(picture, 80);
  expect_only_our_sequences(out);
  const auto shown = preview_test::show_on_terminal(out, 81, 32);
  using Rgb = std::array<std::uint8_t, 3>;
  const Rgb red{255, 0, 0};
  const Rgb blue{0, 0, 255};
  for (const int row : {0, 14, 15, 29}) {
    for (const int column : {0, 79}) {
      SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
      const auto& cell = shown.at(column, row);
      EXPECT_EQ(cell.code_point, kUpperHalfBlock);
      EXPECT_EQ(cell.foreground, preview_test::kRgbColor);
      EXPECT_EQ(cell.background, preview_test::kRgbColor);
      EXPECT_EQ(cell.foreground_rgb, row < 15 ? red : blue);
      EXPECT_EQ(cell.background_rgb, row < 15 ? red : blue);
    }
  }
  EXPECT_EQ(shown.at(80, 0).code_point, 0u);  // 80 columns, no more
  EXPECT_EQ(shown.at(0, 30).code_point, 0u);  // 30 rows, no more
  EXPECT_TRUE(shown.pen_reset);
}

// A terminal of few rows gets a narrower picture, so that all of it and the prompt after it fit:
// 80 columns would take 30 rows, 11 rows leave 10 for 26 columns (20 pixels high at 4:3).
TEST(TerminalPicture, FitsTheHeightToo) {
  const RgbPicture picture = solid(640, 350, 10, 20, 30);
  const std::string out = nuvik::preview::picture_for_terminal(picture, 80, 11);
  const auto shown = preview_test::show_on_terminal(out, 81, 32);
  EXPECT_EQ(shown.at(25, 0).code_point, kUpperHalfBlock);
  EXPECT_EQ(shown.at(26, 0).code_point, 0u);
  EXPECT_EQ(shown.at(0, 9).code_point, kUpperHalfBlock);
  EXPECT_EQ(shown.at(0, 10).code_point, 0u);
  EXPECT_EQ(nuvik::preview::picture_for_terminal(picture, 80, 40),
            nuvik::preview::picture_for_terminal(picture, 80));
}

// A dither of black and white pixels comes out as its mean grey, not as stripes of either.
TEST(TerminalPicture, AveragesDithers) {
  RgbPicture picture = solid(640, 350, 0, 0, 0);
  for (int y = 0; y < 350; ++y) {
    for (int x = (y % 2); x < 640; x += 2) paint(picture, x, y, 255, 255, 255);
  }
  const auto shown =
      preview_test::show_on_terminal(nuvik::preview::picture_for_terminal(picture, 80), 81, 32);
  for (const int column : {0, 1, 40, 79}) {
    SCOPED_TRACE(column);
    const auto& cell = shown.at(column, 5);
    for (const std::uint8_t channel : cell.foreground_rgb) {
      EXPECT_GE(channel, 120);
      EXPECT_LE(channel, 135);
    }
  }
}

TEST(TerminalPicture, NeverWiderThanThePicture) {
  const RgbPicture picture = solid(640, 350, 10, 20, 30);
  const std::string wide = nuvik::preview::picture_for_terminal(picture, 1000);
  const std::string fitted = nuvik::preview::picture_for_terminal(picture, 640);
  EXPECT_EQ(wide, fitted);
  std::size_t blocks_in_first_row = 0;
  const std::string_view first_row(fitted.data(), fitted.find('\n'));
  for (std::size_t at = first_row.find("\xe2\x96\x80"); at != std::string_view::npos;
       at = first_row.find("\xe2\x96\x80", at + 1)) {
    ++blocks_in_first_row;
  }
  EXPECT_EQ(blocks_in_first_row, 640u);
  EXPECT_TRUE(nuvik::preview::picture_for_terminal(picture, 0).empty());
  EXPECT_TRUE(nuvik::preview::picture_for_terminal(RgbPicture{}, 80).empty());
}

}  // namespace
