// The 80x25 console cell model on its own, with no terminal attached: cursor moves, wrapping,
// scrolling, clearing, the bell and colors.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nuvik::platform::ConsoleScreen;
using nuvik::platform::kConsoleColumns;
using nuvik::platform::kConsoleRows;

// One step of a script for the console. column and row matter to move alone, and text to write
// alone. text is a view, so its characters must outlive the Op.
struct Op {
  enum Kind { move, write, clear_row, clear_screen } kind;
  int column = 0;
  int row = 0;
  std::string_view text{};
};

Op move_to(int column, int row) { return {Op::move, column, row}; }
Op write(std::string_view text) { return {Op::write, 0, 0, text}; }
Op clear_row() { return {Op::clear_row}; }
Op clear_screen() { return {Op::clear_screen}; }

// Plays the steps in order on one screen, so a step starts from the cursor the previous one left.
void apply(ConsoleScreen& screen, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::move:
        nuvik::platform::console_move_to(screen, op.column, op.row);
        break;
      case Op::write:
        nuvik::platform::console_write(screen, op.text);
        break;
      case Op::clear_row:
        nuvik::platform::console_clear_to_end_of_row(screen);
        break;
      case Op::clear_screen:
        nuvik::platform::console_clear(screen);
        break;
    }
  }
}

// row counts from 1 as in the cases, while at() counts column and row from 0. The whole row is
// read, so a stray glyph far to the right shows up in the comparison.
std::string row_text(const ConsoleScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < kConsoleColumns; ++column) {
    text.push_back(static_cast<char>(screen.at(column, row - 1).glyph));
  }
  return text;
}

// Blank cells hold spaces, so a short expected text is filled up to the width that row_text
// returns.
std::string padded(std::string_view text) {
  std::string row(text);
  row.resize(kConsoleColumns, ' ');
  return row;
}

// column counts from 1, so column 79 puts 78 blanks in front.
std::string at_column(int column, std::string_view text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text);
}

struct ModelCase {
  const char* name;
  std::vector<Op> ops;
  std::map<int, std::string> rows;  // row from 1 -> its text from column 1; other rows blank
  int column;                       // cursor afterwards, from 1
  int row;
  int bells;
  // A bell or a cursor move doesn't count as writing, and clearing the screen sets this back to 0.
  int lowest_row;  // lowest row written to, from 1; 0 when none
};

TEST(ConsoleModel, Operations) {
  // Declared before the cases because the Op that writes it holds a view of it.
  const std::string full_row(kConsoleColumns, 'x');
  // The scrolling row, traced: from column 75 of row 25, 012345 fills columns 75 to 80. There is
  // no row 26 to wrap to, so the rows move up: top is lost, second lands in row 1 and 012345 in
  // row 24. 6789 then goes into the blank row 25 and leaves the cursor in column 5.
  const ModelCase cases[] = {
      {"write at the cursor", {move_to(5, 2), write("abc")}, {{2, "    abc"}}, 8, 2, 0, 2},
      {"wrap after column 80",
       {move_to(79, 1), write("ABC")},
       {{1, at_column(79, "AB")}, {2, "C"}},
       2,
       2,
       0,
       2},
      // Filling the last cell moves the cursor on, but the next row holds nothing yet.
      {"write up to column 80",
       {move_to(78, 3), write("xyz")},
       {{3, at_column(78, "xyz")}},
       1,
       4,
       0,
       3},
      {"scroll at the bottom",
       {move_to(1, 1), write("top"), move_to(1, 2), write("second"), move_to(75, 25),
        write("0123456789")},
       {{1, "second"}, {24, at_column(75, "012345")}, {25, "6789"}},
       5,
       25,
       0,
       25},
      {"the last cell scrolls",
       {move_to(80, 25), write("Z")},
       {{24, at_column(80, "Z")}},
       1,
       25,
       0,
       25},
      {"clear to end of row",
       {move_to(1, 3), write("ABCDEFGH"), move_to(1, 4), write("keep"), move_to(4, 3), clear_row()},
       {{3, "ABC"}, {4, "keep"}},
       4,
       3,
       0,
       4},
      {"clear from column 80",
       {move_to(1, 4), write(full_row), move_to(80, 4), clear_row()},
       {{4, full_row.substr(1)}},
       80,
       4,
       0,
       4},
      {"clear from column 1",
       {move_to(1, 6), write("gone"), move_to(1, 6), clear_row()},
       {},
       1,
       6,
       0,
       6},
      {"BEL takes no cell", {move_to(1, 1), write("A\aB\a")}, {{1, "AB"}}, 3, 1, 2, 1},
      {"BEL at column 80 does not wrap", {move_to(80, 1), write("\a")}, {}, 80, 1, 1, 0},
      // Every other byte is a glyph of its own: control bytes never act.
      {"control bytes take a cell each",
       {move_to(1, 1), write(std::string_view("\t\x1b[2J\n\r\0.", 9))},
       {{1, std::string("\t\x1b[2J\n\r\0.", 9)}},
       10,
       1,
       0,
       1},
      {"moves outside the screen are ignored",
       {move_to(10, 10), move_to(0, 5), move_to(81, 5), move_to(5, 0), move_to(5, 26),
        move_to(-3, -3), write("k")},
       {{10, at_column(10, "k")}},
       11,
       10,
       0,
       10},
      {"corners are inside",
       {move_to(80, 1), write("a"), move_to(1, 25), write("b"), move_to(80, 24)},
       {{1, at_column(80, "a")}, {25, "b"}},
       80,
       24,
       0,
       25},
      {"clear the screen", {move_to(3, 20), write("old text"), clear_screen()}, {}, 1, 1, 0, 0},
      {"clear then write",
       {move_to(3, 20), write("old"), clear_screen(), write("new")},
       {{1, "new"}},
       4,
       1,
       0,
       1},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleScreen screen;
    nuvik::platform::console_clear(screen);
    apply(screen, c.ops);
    // Rows the case doesn't list are compared as blank, so a write or a clear that hits the wrong
    // row fails too.
    for (int row = 1; row <= kConsoleRows; ++row) {
      const auto listed = c.rows.find(row);
      EXPECT_EQ(row_text(screen, row), padded(listed == c.rows.end() ? "" : listed->second))
          << "row " << row;
    }
    EXPECT_EQ(screen.column + 1, c.column);
    EXPECT_EQ(screen.row + 1, c.row);
    EXPECT_EQ(screen.bells_rung, c.bells);
    // The screen counts rows from 0 and the cases from 1, so the screen's -1 for no row written
    // becomes the table's 0.
    EXPECT_EQ(screen.lowest_row_used + 1, c.lowest_row);
  }
}

TEST(ConsoleModel, ColorsAreTheLowFourBits) {
  struct ColorCase {
    int set;
    int color;
  };
  // 16 has none of the low four bits set and gives 0, 0x1C is 16 + 12 and gives 12, and -1 has all
  // its bits set and gives 15.
  for (const ColorCase& c : {ColorCase{0, 0}, ColorCase{9, 9}, ColorCase{12, 12}, ColorCase{15, 15},
                             ColorCase{16, 0}, ColorCase{0x1C, 12}, ColorCase{-1, 15}}) {
    SCOPED_TRACE(c.set);
    ConsoleScreen screen;
    nuvik::platform::console_set_color(screen, c.set);
    // The color shows once a cell is written. A new screen has its cursor at the top left, so that
    // cell is (0, 0).
    nuvik::platform::console_write(screen, "a");
    EXPECT_EQ(screen.at(0, 0).color, c.color);
  }
}

TEST(ConsoleModel, CellsKeepTheColorTheyWereWrittenIn) {
  ConsoleScreen screen;
  nuvik::platform::console_clear(screen);
  nuvik::platform::console_set_color(screen, 12);
  nuvik::platform::console_move_to(screen, 1, 25);
  nuvik::platform::console_write(screen, "R");
  nuvik::platform::console_set_color(screen, 9);
  nuvik::platform::console_write(screen, "B");
  nuvik::platform::console_move_to(screen, 80, 25);
  nuvik::platform::console_write(screen, "S");  // scrolls: row 25 moves up to row 24
  // Row index 23 is row 24, where the scroll took the line. R must still have 12 although the
  // current color is 9 by then.
  EXPECT_EQ(screen.at(0, 23).glyph, 'R');
  EXPECT_EQ(screen.at(0, 23).color, 12);
  EXPECT_EQ(screen.at(1, 23).glyph, 'B');
  EXPECT_EQ(screen.at(1, 23).color, 9);
  EXPECT_EQ(screen.at(79, 23).color, 9);
}

}  // namespace
