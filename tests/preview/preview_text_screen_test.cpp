/*
 * Checks what interpret_text makes of a bulletin's bytes: 80-column rows of cells, with a glyph,
 * two colors and blink in a cell. A table of short inputs covers line ends, control bytes, colors,
 * cursor moves and erasing, and two further tests cover the wrap at the last column and the row
 * limit. The last test reads bulletin files, lets detect_form choose how to interpret them and
 * compares the cells' colors with PNG pictures of the same files. The tests share a table that is
 * built once and then only read.
 */
#include "preview/preview_text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"
#include "preview/conformance_files.h"
#include "preview/preview_pictures.h"

namespace {

using nuvik::preview::BulletinForm;
using nuvik::preview::interpret_text;
using nuvik::preview::kMaxTextRows;
using nuvik::preview::kTextColumns;
using nuvik::preview::TextScreen;

// Kept as a literal of its own because a hex escape takes in every hex digit after it: "\x1b8Y"
// would be read as the one escape \x1b8, while ESC "8Y" is an escape byte, then 8 and Y.
#define ESC "\x1b"
#define CRLF "\r\n"

// One cell's expected look. Column and row count from 0, unlike the positions in the sequences,
// which count from 1. Colors run from 0 to 15 in SGR order, bold adding 8 to the foreground: 1;33
// gives 11.
struct CellCheck {
  int column;
  int row;
  int foreground;
  int background;
  bool blink = false;
};

struct ScreenRow {
  const char* name;
  std::string_view bytes;
  BulletinForm form;
  // The number of entries counts too: {"A", ""} asks for a second, blank row, while {} asks for no
  // row at all.
  std::vector<std::string> text;  // glyphs of each row, trailing blanks left out
  std::vector<CellCheck> cells = {};
};

// For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is empty
// rather than 80 spaces.
std::string row_text(const TextScreen& screen, std::size_t row) {
  std::string text;
  for (const auto& cell : screen.rows[row]) text.push_back(static_cast<char>(cell.glyph));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

const std::string kFullRow(kTextColumns, 'x');
// The tab is met in column 79, where the next stop would be column 80, off the row. The cursor has
// to stay in 79, so Y lands there.
const std::string kTabNearTheEnd = std::string(kTextColumns - 1, 'x') + "\tY";

// Built on the first call, from inside a test, so kTabNearTheEnd is already constructed. The rows'
// bytes are views of it or of string literals and own nothing; a temporary string must not be put
// there.
const std::vector<ScreenRow>& screen_rows() {
  // In "cursor moves", A leaves the cursor in column 1, and B goes there two rows down. Nine up
  // stops at row 0, where C takes column 2; five right from 3 puts D in 8. 99 left stops at 0, so
  // E replaces A, and 999 right stops at 79 for F. In "reverse and concealed", bold brightens the
  // color shown in front after the swap: B is 9 on 2, not 1 on 10.
  static const std::vector<ScreenRow> rows = {
      {"empty", "", BulletinForm::plain, {}},
      {"lines", "AB" CRLF "CD", BulletinForm::plain, {"AB", "CD"}},
      {"a bare LF keeps the column", "AB\nCD", BulletinForm::plain, {"AB", "  CD"}},
      {"CR goes back", "ABC\rX", BulletinForm::plain, {"XBC"}},
      {"tab", "A\tB\tC", BulletinForm::plain, {"A       B       C"}},
      {"a tab near the end stays on the row",
       kTabNearTheEnd,
       BulletinForm::plain,
       {std::string(79, 'x') + "Y"}},
      {"Ctrl-Z ends the file",
       "AB\x1a"
       "SAUCE00",
       BulletinForm::ansi,
       {"AB"}},
      {"control bytes are glyphs", "\x07\x08\x01\x7f", BulletinForm::plain, {"\x07\x08\x01\x7f"}},
      {"ESC in a plain file is a glyph", ESC "[1mA", BulletinForm::plain, {ESC "[1mA"}},
      {"a lone ESC is a glyph", "A" ESC "B", BulletinForm::ansi, {"A" ESC "B"}},
      {"an unfinished sequence is shown", "A" ESC "[12", BulletinForm::ansi, {"A" ESC "[12"}},
      {"colors",
       ESC "[0;1;33;44mX" ESC "[0mY" ESC "[5mZ" ESC "[25;31mR" ESC "[mD",
       BulletinForm::ansi,
       {"XYZRD"},
       {{0, 0, 11, 4}, {1, 0, 7, 0}, {2, 0, 7, 0, true}, {3, 0, 1, 0}, {4, 0, 7, 0}}},
      {"reverse and concealed",
       ESC "[32;41;7mA" ESC "[1mB" ESC "[27mC" ESC "[8mD" ESC "[28;22mE",
       BulletinForm::ansi,
       {"ABCDE"},
       {{0, 0, 1, 2}, {1, 0, 9, 2}, {2, 0, 10, 1}, {3, 0, 1, 1}, {4, 0, 2, 1}}},
      {"empty parameters count as 0",
       ESC "[1;33m" ESC "[;31mA" ESC "[39;49mB",
       BulletinForm::ansi,
       {"AB"},
       {{0, 0, 1, 0}, {1, 0, 7, 0}}},
      {"extended colors are not attributes",
       ESC "[38;5;1mA" ESC "[48;2;5;1;1mB",
       BulletinForm::ansi,
       {"AB"},
       {{0, 0, 7, 0}, {1, 0, 7, 0}}},
      {"cursor position",
       ESC "[3;5HX" ESC "[HY" ESC "[0;0fZ" ESC "[2;200HW",
       BulletinForm::ansi,
       {"Z", std::string(79, ' ') + "W", "    X"}},
      {"cursor moves",
       "A" ESC "[2BB" ESC "[9AC" ESC "[5CD" ESC "[99DE" ESC "[999CF",
       BulletinForm::ansi,
       {"E C     D" + std::string(70, ' ') + "F", "", " B"}},
      {"erase the display", "ABC" CRLF "DEF" ESC "[2JX", BulletinForm::ansi, {"X"}},
      {"erase to the end", "ABC" CRLF "DEF" ESC "[1;2H" ESC "[J", BulletinForm::ansi, {"A", ""}},
      {"erase from the start",
       "ABC" CRLF "DEF" ESC "[2;2H" ESC "[1J",
       BulletinForm::ansi,
       {"", "  F"}},
      {"erase lines",
       "ABCDE" ESC "[3D" ESC "[K" CRLF "ABCDE" ESC "[3D" ESC "[1K" CRLF "ABCDE" ESC "[2K",
       BulletinForm::ansi,
       {"AB", "   DE", ""}},
      {"erasing paints the background",
       ESC "[44m" ESC "[K",
       BulletinForm::ansi,
       {""},
       {{0, 0, 7, 4}, {79, 0, 7, 4}}},
      {"save and restore",
       "AB" ESC "[sCD" CRLF "EF" ESC "[uX" ESC "7" CRLF "G" ESC "8Y",
       BulletinForm::ansi,
       {"ABXY", "GF"}},
      {"other sequences are swallowed",
       ESC "[?25lA" ESC "[=7hB" ESC "[6nC" ESC "[12;34zD" ESC "[1 qE",
       BulletinForm::ansi,
       {"ABCDE"}},
  };
  return rows;
}

TEST(TextScreen, InterpretsAsACallersTerminal) {
  for (const ScreenRow& row : screen_rows()) {
    SCOPED_TRACE(row.name);
    TextScreen screen;
    interpret_text(row.bytes, row.form, screen);
    // Has to stop the test on a mismatch, since row_text below indexes the screen's rows without a
    // bounds check.
    ASSERT_EQ(screen.rows.size(), row.text.size());
    for (std::size_t r = 0; r < row.text.size(); ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(row_text(screen, r), row.text[r]);
    }
    for (const CellCheck& check : row.cells) {
      SCOPED_TRACE(testing::Message() << "column " << check.column << " row " << check.row);
      const auto& cell = screen.rows.at(static_cast<std::size_t>(check.row))
                             .at(static_cast<std::size_t>(check.column));
      EXPECT_EQ(cell.foreground, check.foreground);
      EXPECT_EQ(cell.background, check.background);
      EXPECT_EQ(cell.blink, check.blink);
    }
    // No row of the table puts text past the row limit, so the flag has to stay clear, whatever
    // the cursor moves.
    EXPECT_FALSE(screen.cut);
  }
}

// A PC terminal wraps as soon as the 80th column is written: a full row and a line end make a
// blank row between.
TEST(TextScreen, WrapsAfterTheLastColumn) {
  TextScreen screen;
  interpret_text(kFullRow + "Y", BulletinForm::plain, screen);
  ASSERT_EQ(screen.rows.size(), 2u);
  EXPECT_EQ(row_text(screen, 0), kFullRow);
  EXPECT_EQ(row_text(screen, 1), "Y");
  // The screen still holds the first call's result, so this also needs interpret_text to start
  // afresh: a leftover "Y" would show in row 1. The 80th x moves the cursor to row 1, CR keeps it
  // there and LF takes it to row 2.
  interpret_text(kFullRow + CRLF "Y", BulletinForm::plain, screen);
  ASSERT_EQ(screen.rows.size(), 3u);
  EXPECT_EQ(row_text(screen, 1), "");
  EXPECT_EQ(row_text(screen, 2), "Y");
}

// The cut flag tells that text was lost beyond the limit; a cursor that merely went there does not
// set it. The row count is what remains on the screen.
struct CutRow {
  const char* name;
  std::string bytes;
  bool cut;
  std::size_t rows;
};

TEST(TextScreen, KeepsAtMostTheRowLimit) {
  std::string lines;
  for (int k = 0; k < kMaxTextRows; ++k) lines += "x" CRLF;
  const auto limit = static_cast<std::size_t>(kMaxTextRows);
  // Moves alone make no rows, so "A" followed by a far move leaves one row, and a far position at
  // the start leaves none. Once beyond the limit, moving up by as many rows as down does not bring
  // the cursor back, but an absolute position does: X after 1;2H is kept.
  const CutRow rows[] = {
      {"every row kept, the last line end leads nowhere", lines, false, limit},
      {"one row more", lines + "y", true, limit},
      {"a move far down, then text", "A" ESC "[9999BX", true, 1},
      {"a move far down and back", "A" ESC "[9999B" ESC "[1;2HX", false, 1},
      {"far down and up is still lost", "A" ESC "[9999B" ESC "[9999AX", true, 1},
      {"a position far down", ESC "[5000;1HX", true, 0},
  };
  for (const CutRow& row : rows) {
    SCOPED_TRACE(row.name);
    TextScreen screen;
    interpret_text(row.bytes, BulletinForm::ansi, screen);
    EXPECT_EQ(screen.cut, row.cut);
    EXPECT_EQ(screen.rows.size(), row.rows);
  }
}

// The conformance runs' bulletins, cell by cell against libansilove's pictures of them: each
// cell's 9x16 block holds only its background and foreground colors, a blank only its
// background, a full block only its foreground. The interpreter and the library were written
// apart, so an agreement here is a check of both.
TEST(TextScreen, AgreesWithTheRunsPictures) {
  // The VGA text colors in SGR order, as libansilove draws them.
  constexpr std::array<std::array<std::uint8_t, 3>, 16> kVga = {{{0, 0, 0},
                                                                 {170, 0, 0},
                                                                 {0, 170, 0},
                                                                 {170, 85, 0},
                                                                 {0, 0, 170},
                                                                 {170, 0, 170},
                                                                 {0, 170, 170},
                                                                 {170, 170, 170},
                                                                 {85, 85, 85},
                                                                 {255, 85, 85},
                                                                 {85, 255, 85},
                                                                 {255, 255, 85},
                                                                 {85, 85, 255},
                                                                 {255, 85, 255},
                                                                 {85, 255, 255},
                                                                 {255, 255, 255}}};
  constexpr int kCellHeight = 16;
  const auto runs = preview_test::runs_with_pictures();
  // Without this count an empty list of runs would pass, as the loop would compare nothing.
  ASSERT_EQ(runs.size(), preview_test::kRunsWithPictures);
  for (const auto& run : runs) {
    for (const auto& [file, picture_path] :
         {std::pair{run.ansi, run.ansi_picture}, std::pair{run.plain, run.plain_picture}}) {
      SCOPED_TRACE(file.string());
      const std::string bytes = e2e::read_file(file);
      TextScreen screen;
      // The form comes from the bytes, not from which of the pair is being read, so a wrong
      // detection shows up as wrong cells or a wrong row count.
      interpret_text(bytes, nuvik::preview::detect_form(bytes), screen);
      nuvik::preview::RgbPicture picture;
      std::string error;
      ASSERT_TRUE(nuvik::preview::read_png(picture_path.string(), picture, error)) << error;
      // This and the row count below keep the pixel offsets inside the picture: the loops go over
      // the screen's cells, not the picture's size.
      ASSERT_EQ(picture.width, kTextColumns * nuvik::preview::kTextCellBits);
      ASSERT_EQ(static_cast<std::size_t>(picture.height / kCellHeight), screen.rows.size());
      // Counted per picture, so that a mismatch gives one failure with a number instead of one for
      // each pixel.
      int wrong_cells = 0;
      for (std::size_t r = 0; r < screen.rows.size(); ++r) {
        for (int c = 0; c < kTextColumns; ++c) {
          const auto& cell = screen.rows[r][static_cast<std::size_t>(c)];
          // The color is used directly as an index into the 16 entries, so it must be from 0 to
          // 15, brightness included.
          const auto& background = kVga[cell.background];
          const auto& foreground = kVga[cell.foreground];
          bool fits = true;
          for (int y = 0; y < kCellHeight; ++y) {
            for (int x = 0; x < nuvik::preview::kTextCellBits; ++x) {
              // Column 2 of row 1 covers x from 18 to 26 and y from 16 to 31.
              const std::size_t at = picture.offset(c * nuvik::preview::kTextCellBits + x,
                                                    static_cast<int>(r) * kCellHeight + y);
              const std::array<std::uint8_t, 3> pixel = {picture.rgb[at], picture.rgb[at + 1],
                                                         picture.rgb[at + 2]};
              const bool is_background = pixel == background;
              const bool is_foreground = pixel == foreground;
              if (cell.glyph == ' ') fits = fits && is_background;
              if (cell.glyph == 0xDB) fits = fits && is_foreground;
              // Other glyphs may mix both colors in any pattern, so their shapes are not compared:
              // a wrong letter in the right colors still fits. Blink is not compared either.
              fits = fits && (is_background || is_foreground);
            }
          }
          if (!fits) ++wrong_cells;
        }
      }
      EXPECT_EQ(wrong_cells, 0);
    }
  }
}

}  // namespace
