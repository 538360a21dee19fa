/*
 * Checks the plain chart that write_bulletin produces for Form::plain: its exact bytes, its size,
 * the row labels, the place and height of each day's bar, the centered titles, and the header and
 * footer around it. The tests feed make_records tables of edge cases and look at the result
 * through lines_of, by fixed line and column. Expected lines are typed with box-drawing characters
 * and pass through cp437 before the comparison, because the chart has one byte per column. Line
 * indexes count from 0, while the day columns in the table count from 1.
 */
#include "bulletins/ascii_bulletin.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bulletin_support.h"

namespace {

using namespace bulletin_support;

// Four label columns, the left border, 72 columns inside and the right border; the CR LF is not
// counted.
constexpr std::size_t kPlainLine = 78;

// The worked example of the chart: counts 9, 12, 25, 7, 0, 31 and 18, Sunday first.
constexpr DayCounts kExampleCounts = {9, 12, 25, 7, 0, 31, 18};
constexpr std::string_view kExample[] = {
    "    ┌────────────────────────────────────────────────────────────────────────┐",
    "    │               Day of Week Usage from 01-02-94 to 01-31-94              │",
    "    │                 102 Total Callers to The Example Board                 │",
    "    ├─────────┬────────┬─────────┬───────────┬──────────┬────────┬───────────┤",
    " 30 ┼         │        │         │           │          │   ██   │           │",
    " 20 ┼         │        │   ██    │           │          │   ██   │           │",
    " 10 ┼         │   ██   │   ██    │           │          │   ██   │    ██     │",
    "    ├─────────┼────────┼─────────┼───────────┼──────────┼────────┼───────────┤",
    "    │  Sunday │ Monday │ Tuesday │ Wednesday │ Thursday │ Friday │ Saturday  │",
    "    └─────────┴────────┴─────────┴───────────┴──────────┴────────┴───────────┘",
};

TEST(AsciiBulletin, WritesTheWorkedExampleByteForByte) {
  // The last line gets a CR LF too, so a chart that ended right after its bottom border would
  // fail.
  std::string expected;
  for (std::string_view line : kExample) expected += cp437(line) + std::string(kCrLf);
  EXPECT_EQ(write_bulletin(make_records(kExampleCounts), Form::plain), expected);
}

// `total` is the sum of `counts` and only names the failing case in the trace; the record is built
// from `counts` alone.
struct SizeRow {
  DayCounts counts;
  std::int32_t total;
  int rows;
};

// 8-character dates, no header or footer: every line is 78 characters and CR LF, 7 + R lines.
constexpr SizeRow kSizes[] = {
    {{0, 0, 0, 0, 0, 0, 0}, 0, 1},
    {{0, 9, 0, 0, 0, 0, 0}, 9, 1},
    {{0, 0, 19, 0, 0, 0, 0}, 19, 1},
    {{37, 0, 0, 0, 0, 0, 0}, 37, 3},
    {{0, 0, 0, 0, 57, 0, 0}, 57, 5},
    {{0, 0, 0, 149, 0, 0, 0}, 149, 14},
    {{0, 0, 0, 0, 0, 155, 0}, 155, 15},
    {{0, 0, 0, 0, 0, 0, 1000}, 1000, 15},
    {{3000, 1, 10, 155, 6000, 834, 6}, 10006, 15},
};

// A line is 78 bytes plus CR LF. A busiest day of 37 gives three rows, so 80 * (7 + 3) = 800
// bytes.
TEST(AsciiBulletin, IsEightyTimesSevenPlusRowsBytes) {
  for (const SizeRow& row : kSizes) {
    SCOPED_TRACE(row.total);
    const std::string file = write_bulletin(make_records(row.counts), Form::plain);
    EXPECT_EQ(file.size(), 80u * static_cast<std::size_t>(7 + row.rows));
    const std::vector<std::string> lines = lines_of(file);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(7 + row.rows));
    for (const std::string& line : lines) EXPECT_EQ(line.size(), kPlainLine) << line;
  }
}

// The top label is the busiest count rounded down to a multiple of ten, kept between 10 and 150:
// 37 starts at 30, 155 at 150, and 0 still shows the row 10.
TEST(AsciiBulletin, LabelsRowsFromTheTopMultipleOfTenDownToTen) {
  struct Row {
    std::int32_t busiest;
    std::vector<std::string_view> labels;
  };
  const Row rows[] = {
      {0, {" 10"}},
      {19, {" 10"}},
      {37, {" 30", " 20", " 10"}},
      {57, {" 50", " 40", " 30", " 20", " 10"}},
      {155,
       {"150", "140", "130", "120", "110", "100", " 90", " 80", " 70", " 60", " 50", " 40", " 30",
        " 20", " 10"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.busiest);
    // Only the first day, Sunday, gets a count; the days left out of the list are zero.
    const auto lines = lines_of(write_bulletin(make_records({row.busiest}), Form::plain));
    ASSERT_EQ(lines.size(), 7 + row.labels.size());
    for (std::size_t i = 0; i < row.labels.size(); ++i) {
      // The label, a space and a cross on the left border.
      EXPECT_EQ(lines[4 + i].substr(0, 5), std::string(row.labels[i]) + " \xc5");
    }
  }
}

// Columns (from 1) of each day's two bar cells and of its name, Sunday first.
struct DayPlace {
  // First of the two adjacent cells that draw the bar.
  std::size_t bar;
  std::string_view name;
  std::size_t name_at;
};
// The bars are not centered under one rule for all days, so each place is listed. Sunday's cell
// spans columns 6 to 14, with the bar in 9 and 10 and the name from 8 on.
constexpr DayPlace kPlaces[] = {{9, "Sunday", 8},      {19, "Monday", 17},   {28, "Tuesday", 26},
                                {39, "Wednesday", 36}, {51, "Thursday", 48}, {61, "Friday", 59},
                                {71, "Saturday", 68}};

TEST(AsciiBulletin, PutsEachDaysBarInItsOwnColumnsWithThePlusOnTop) {
  for (int day = 0; day < 7; ++day) {
    SCOPED_TRACE(day);
    const DayPlace& place = kPlaces[day];
    DayCounts counts{};
    counts[static_cast<std::size_t>(day)] = 1000;  // past the scale: 14 blocks and a plus
    const auto lines = lines_of(write_bulletin(make_records(counts), Form::plain));
    // Seven fixed lines and the full fifteen rows. An ASSERT ends the test here, so the indexes
    // below cannot run past the end.
    ASSERT_EQ(lines.size(), 22u);
    for (int r = 0; r < 15; ++r) {
      const std::string& line = lines[4 + static_cast<std::size_t>(r)];
      // Row 0 is the one labelled 150. The plus takes the place of the block there, in both cells.
      const std::string cells = r == 0 ? "++" : "\xdb\xdb";
      EXPECT_EQ(line.substr(place.bar - 1, 2), cells) << "row " << r;
      // Nothing but borders and spaces anywhere else right of the label.
      std::string rest = line.substr(5);
      // `rest` begins at column 6, so column `bar` is at index bar - 6: Sunday's 9 becomes 3.
      // Blanking the two cells leaves only what should be frame.
      rest.replace(place.bar - 6, 2, "  ");
      EXPECT_EQ(rest.find_first_not_of(" \xb3"), std::string::npos) << "row " << r;
    }
    EXPECT_EQ(lines[20].substr(place.name_at - 1, place.name.size()), place.name);
  }
}

// A cell is filled when the count reaches its row's label. For 45 these are the rows 40, 30, 20
// and 10, the last four of the fifteen. The plus needs a count a full ten past the top label: 159
// still shows a block there, 160 shows the plus.
TEST(AsciiBulletin, BarCellsFollowTheCountOfTheirDay) {
  struct Row {
    std::int32_t count;
    std::string_view top_down;  // the day's 15 cells from the row labelled 150 down
  };
  const Row rows[] = {
      {9, "               "},
      {10, "              \xdb"},
      {45, "           \xdb\xdb\xdb\xdb"},
      {149, " \xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
      {150, "\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
      {159, "\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
      {160, "+\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
      {32767, "+\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    // Wednesday holds the count; Sunday's 150 keeps all fifteen rows on the chart.
    const auto lines = lines_of(write_bulletin(make_records({150, 0, 0, row.count}), Form::plain));
    ASSERT_EQ(lines.size(), 22u);
    for (std::size_t r = 0; r < 15; ++r) {
      // Indexes 38 and 39 are columns 39 and 40, Wednesday's bar; both cells must show the same
      // character.
      EXPECT_EQ(lines[4 + r][38], row.top_down[r]) << "row " << r;
      EXPECT_EQ(lines[4 + r][39], row.top_down[r]) << "row " << r;
    }
  }
}

// The text is centered in the 72 inner columns, and an odd blank goes to the right: 123 with the
// 20-character name takes 41 columns, leaving 15 blanks before and 16 after. The 47-character name
// with a five-digit total takes 70 and leaves one on each side.
TEST(AsciiBulletin, CentersTheTotalLineWithThePads) {
  struct Row {
    std::string_view name;
    std::int32_t total;
    std::string_view line;
  };
  const Row rows[] = {
      {"The Forty-Seven Character Board of Long Names!!", 10006,
       "    │ 10006 Total Callers to The Forty-Seven Character Board of Long Names!! │"},
      {"", 0, "    │                          0 Total Callers to                            │"},
      {"Twenty Character BBS", 123,
       "    │               123 Total Callers to Twenty Character BBS                │"},
      // Counts are 32 bits: a total past 32767 is printed whole.
      {"Big", 33002,
       "    │                       33002 Total Callers to Big                       │"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The counts are all zero while the total is given separately, so the line has to print the
    // record's own total and not a sum of the days.
    const auto lines = lines_of(
        write_bulletin(make_records({}, "01-02-94", "01-31-94", row.name, row.total), Form::plain));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], cp437(row.line));
  }
}

// A short or missing date is padded to its 8 columns: the right border stays in column 78.
TEST(AsciiBulletin, ShortDatesKeepTheFrameWhole) {
  struct Row {
    std::string_view from, to, line;
  };
  // The padding follows the date: "01-02" gets three blanks before the usual one in front of "to".
  // The title keeps its length, so its start does not move either.
  const Row rows[] = {
      {"", "", "    │               Day of Week Usage from          to                       │"},
      {"01-02", "07-23-96",
       "    │               Day of Week Usage from 01-02    to 07-23-96              │"},
      {"01-02-94", "",
       "    │               Day of Week Usage from 01-02-94 to                       │"},
      {"0", "1-1",
       "    │               Day of Week Usage from 0        to 1-1                   │"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const auto lines = lines_of(write_bulletin(make_records({}, row.from, row.to), Form::plain));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], cp437(row.line));
  }
}

// `before` and `after` hold the output bytes, where a line end is CR LF although the text given
// has a bare LF.
struct TextRow {
  std::string_view header, footer;
  std::string_view before, after;  // bytes before the top border and after the last CR LF
};
// Only "NONE" and one line end, or nothing, leaves a text out; anything else goes out as data.
constexpr TextRow kTexts[] = {
    {"NONE\n", "NONE\n", "", ""},
    {"", "", "", ""},
    {"Welcome!\n", "Bye\n", "Welcome!\r\n", "Bye\r\n"},
    {"none\n", "NONE \n", "none\r\n", "NONE \r\n"},
    {"100% %s %d %n\n", "%%\n", "100% %s %d %n\r\n", "%%\r\n"},
    {"\x1b[1;31mred\x1b[0m\n", "\n", "\x1b[1;31mred\x1b[0m\r\n", "\r\n"},
    // Without a line end the chart goes on in the same line, and the file ends in the text.
    {"NONE", "NONE", "NONE", "NONE"},
};

TEST(AsciiBulletin, WritesHeaderAndFooterUnlessDisabled) {
  // The chart without either text is the reference, so the comparison shows that a header or
  // footer leaves the chart's own bytes unchanged.
  const std::string chart = write_bulletin(make_records(kExampleCounts), Form::plain);
  for (const TextRow& row : kTexts) {
    SCOPED_TRACE(row.before);
    Records r = make_records(kExampleCounts);
    r.texts.header.assign(row.header);
    r.texts.footer.assign(row.footer);
    EXPECT_EQ(write_bulletin(r, Form::plain),
              std::string(row.before) + chart + std::string(row.after));
  }
}

// Dates and name hold printf conversions, an escape byte and markup characters. They would come
// out changed if a text were used as a format string or escaped on the way.
TEST(AsciiBulletin, WritesDataTextsAsTheyStand) {
  const std::string name = "100% |!\\ <> %s";
  const auto lines =
      lines_of(write_bulletin(make_records({}, "%d-%s-\x1b", "|!\\<>", name), Form::plain));
  ASSERT_GE(lines.size(), 3u);
  // The first date has seven characters, the escape byte counting as one column, so one blank of
  // padding comes before " to ".
  EXPECT_NE(lines[1].find("from %d-%s-\x1b  to |!\\<>     "), std::string::npos) << lines[1];
  // The blank after the name shows that the name was written to its end.
  EXPECT_NE(lines[2].find("0 Total Callers to " + name + " "), std::string::npos) << lines[2];
}

}  // namespace
