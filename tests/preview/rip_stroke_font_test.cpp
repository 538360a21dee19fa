// Stroked fonts: the .CHR reader on the terminal's own fonts (when the reference is beside the
// tree) and on made-up and broken files, and text drawn in a made-up font as the terminal scales
// and places it.
#include "preview/rip_stroke_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "preview/rip_draw.h"
#include "preview/rip_files_support.h"
#include "preview/rip_render.h"
#include "preview/rip_screen_support.h"

namespace {

namespace fs = std::filesystem;
using nuvik::preview::kRipHeight;
using nuvik::preview::kRipWidth;
using nuvik::preview::RipImage;
using nuvik::preview::RipScreen;
using nuvik::preview::RipStrokeFont;

#define CRLF "\r\n"
#define NO_TEXT "!|w0000000000" CRLF

using preview_test::chr_file;
using preview_test::kFontHeader;
using preview_test::Painted;
using preview_test::test_font;

class TestFiles final : public nuvik::preview::RipFiles {
 public:
  explicit TestFiles(const std::string& file) { ok = nuvik::preview::read_chr_font(file, font); }
  const RipStrokeFont* stroke_font(int number) override { return number == 1 ? &font : nullptr; }
  const RipImage* icon(std::string_view) override { return nullptr; }
  RipStrokeFont font;
  bool ok = false;
};

Painted painted(std::string_view rip, nuvik::preview::RipFiles* files) {
  auto s = std::make_unique<RipScreen>();
  nuvik::preview::render_rip(rip, *s, nullptr, nuvik::preview::kRipMaxWork, files);
  return preview_test::painted_box(*s);
}

struct TextRow {
  const char* what;
  std::string rip;
  Painted expected;
};

TEST(RipStrokeText, ScalesAndPlacesAsTheTerminal) {
  TestFiles files(test_font());
  ASSERT_TRUE(files.ok);
  const TextRow rows[] = {
      // Size 4 is one pixel a unit: the baseline a cell (12) below y, the strokes' ends drawn.
      {"size 4", "!|c0F|Y01000400|@0A0AA", {10, 12, 20, 22, 21}},
      // Size 1 is 3/5, truncated: 10 units are 6 pixels and the cell 7.
      {"size 1", "!|c0F|Y01000100|@0A0AA", {10, 11, 16, 17, 13}},
      {"size 10", "!|c0F|Y01000A00|@0A0AA", {10, 18, 50, 58, 81}},
      // The next text starts a whole text's width on; at size 1 that is 3/5 of 24 units (14),
      // where each glyph moves on by 3/5 of 12 (7).
      {"text after text", "!|c0F|Y01000400|@0A0AA|TA", {10, 12, 32, 22, 42}},
      {"widths scaled once", "!|c0F|Y01000100|@0A0AAA|TA", {10, 11, 30, 17, 39}},
      // Vertical: turned a quarter counterclockwise, reading upwards from a text's width below y.
      {"vertical", "!|c0F|Y01010400|@0A0AA", {12, 12, 22, 22, 21}},
      // Always copied, solid and thin: XOR, a line style and thickness change nothing.
      {"twice in XOR", "!|c0F|W01|Y01000400|@0A0AA|@0A0AA", {10, 12, 20, 22, 21}},
      {"thick dotted pen", "!|c0F|=01000003|Y01000400|@0A0AA", {10, 12, 20, 22, 21}},
      // A character the font lacks draws nothing and takes no room.
      {"missing character", "!|c0F|Y01000400|@0A0AABA", {10, 12, 32, 22, 42}},
      // Cut to the viewport, strokes drawn between their cut ends.
      {"cut by the viewport", "!|c0F|v00000H0U|Y01000400|@0A0AA", {10, 22, 17, 22, 8}},
  };
  for (const TextRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(painted(NO_TEXT + row.rip, &files), row.expected);
  }
  // Without the font, text is drawn in the 8x8 font at the size asked for.
  EXPECT_EQ(painted(NO_TEXT "!|c0F|Y01000100|@0A0A\xdb", nullptr), (Painted{10, 10, 17, 17, 64}));
}

TEST(RipStrokeFont, RefusesWhatIsNoWholeFont) {
  const std::string good = test_font();
  RipStrokeFont font;
  ASSERT_TRUE(nuvik::preview::read_chr_font(good, font));
  EXPECT_EQ(font.first, 'A');
  EXPECT_EQ(font.count, 1);
  EXPECT_EQ(font.top, 10);
  EXPECT_EQ(font.bottom, -2);
  EXPECT_EQ(font.width['A'], 12);
  const std::size_t marks = good.find('+', kFontHeader - 1);
  auto with = [&](std::size_t at, char byte, std::string changed = {}) {
    if (changed.empty()) changed = good;
    changed[at] = byte;
    return changed;
  };
  const std::pair<const char*, std::string> rows[] = {
      {"empty", ""},
      {"another signature", with(0, 'Q')},
      {"no header end", good.substr(0, 12)},
      {"cut in the header", good.substr(0, kFontHeader + 8)},
      {"no stroked mark", with(marks, '-')},
      {"no characters", with(marks + 1, '\0')},
      {"past code 255", with(marks + 1, '\x02', with(marks + 4, '\xff'))},
      {"the records start past the file", with(marks + 6, '\x7f')},
      {"a character past the records", with(kFontHeader + 16, '\x7f')},
      {"larger than a font", good + std::string(nuvik::preview::kRipMaxChrBytes, '\0')},
  };
  for (const auto& [what, bytes] : rows) {
    SCOPED_TRACE(what);
    RipStrokeFont kept = font;
    EXPECT_FALSE(nuvik::preview::read_chr_font(bytes, kept));
    EXPECT_EQ(kept.count, 1);
  }
}

struct FontRow {
  int number;
  const char* file;
  int count, first, top, bottom, width_a, width_space;
};

// The terminal's ten fonts, as the reference measures them.
TEST(RipStrokeFont, ReadsTheTerminalsFonts) {
  const fs::path fonts = fs::path(NUVIK_REFERENCE_DIR) / "fonts";
  if (!fs::is_directory(fonts)) GTEST_SKIP() << "no reference fonts at " << fonts;
  const FontRow rows[] = {
      {1, "TRIP.CHR", 223, 32, 24, -7, 19, 16},  {2, "LITT.CHR", 223, 32, 7, -2, 6, 6},
      {3, "SANS.CHR", 254, 1, 25, -7, 21, 16},   {4, "GOTH.CHR", 223, 32, 25, -7, 26, 16},
      {5, "SCRI.CHR", 223, 32, 25, -12, 20, 21}, {6, "SIMP.CHR", 223, 32, 28, -7, 19, 12},
      {7, "TSCR.CHR", 223, 32, 24, -7, 20, 16},  {8, "LCOM.CHR", 223, 32, 28, -7, 23, 18},
      {9, "EURO.CHR", 223, 32, 45, -10, 37, 29}, {10, "BOLD.CHR", 224, 32, 53, -7, 36, 21},
  };
  for (const FontRow& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(nuvik::preview::rip_font_file_name(row.number), row.file);
    RipStrokeFont font;
    ASSERT_TRUE(nuvik::preview::read_chr_font(e2e::read_file(fonts / row.file), font));
    EXPECT_EQ(font.count, row.count);
    EXPECT_EQ(font.first, row.first);
    EXPECT_EQ(font.top, row.top);
    EXPECT_EQ(font.bottom, row.bottom);
    EXPECT_EQ(font.width['A'], row.width_a);
    EXPECT_EQ(font.width[' '], row.width_space);
  }
  EXPECT_EQ(nuvik::preview::rip_font_file_name(0), "");
  EXPECT_EQ(nuvik::preview::rip_font_file_name(11), "");
}

}  // namespace
