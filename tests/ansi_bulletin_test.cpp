/*
 * Checks the colored chart that write_bulletin produces for Form::ansi, down to single bytes. Each
 * test builds a Records with make_records, changes its colors or texts where the case needs it,
 * and either splits the output with lines_of or searches it whole. The literal line indexes rest
 * on one order of lines: top border, two titles, divider, bar rows, divider, day names, bottom
 * border. One test holds the colored form against the plain one, so a layout change has to reach
 * both.
 */
#include "bulletins/ansi_bulletin.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin_support.h"

namespace {

using namespace bulletin_support;

// The busiest day has 31, which gives the rows 30, 20 and 10 and so ten lines in all. The 9, the 7
// and the 0 stay below the lowest row and leave blank cells; the sum is the 102 of the title.
constexpr DayCounts kExampleCounts = {9, 12, 25, 7, 0, 31, 18};
const std::string kReset = std::string(kEsc) + "[0m";

// The leading 0 resets what the switch before it set, so each switch stands on its own. The
// numbers go out unchecked: sgr(0, -1, 47) gives "[0;0;-1;47m" after the escape.
std::string sgr(int attribute, int foreground, int background) {
  return std::string(kEsc) + "[0;" + std::to_string(attribute) + ";" + std::to_string(foreground) +
         ";" + std::to_string(background) + "m";
}

TEST(AnsiBulletin, WritesTheWorkedExampleBarRow) {
  // The row labelled 10 of the worked example with the default colors, ESC spelled out.
  std::string row = cp437(
      "ESC[0;1;37;40m 10 ┼   ESC[0;1;31;40m  ESC[0;1;37;40m    │   ESC[0;1;32;40m██ESC[0;1;37;40m"
      "   │   ESC[0;1;33;40m██ESC[0;1;37;40m    │    ESC[0;1;34;40m  ESC[0;1;37;40m     │    "
      "ESC[0;1;35;40m  ESC[0;1;37;40m    │   ESC[0;1;36;40m██ESC[0;1;37;40m   │    "
      "ESC[0;1;37;40m██ESC[0;1;37;40m     │ ESC[0m");
  // Each pass searches from the start again and ends once no spelled-out ESC is left.
  for (std::size_t at; (at = row.find("ESC")) != std::string::npos;) row.replace(at, 3, kEsc);
  const auto lines = lines_of(write_bulletin(make_records(kExampleCounts), Form::ansi));
  ASSERT_EQ(lines.size(), 10u);
  // Four lines precede the bars, and the rows run downward from 30, so index 6 is the row labelled
  // 10.
  EXPECT_EQ(lines[6], row);
}

struct SizeRow {
  DayCounts counts;
  int rows;
};
// The row count is the busiest day divided by ten, rounded down, but at least 1 and at most 15: 57
// gives 5, 1 still gives 1, and 6000 stops at 15.
constexpr SizeRow kSizes[] = {
    {{0, 0, 0, 0, 0, 0, 0}, 1},
    {{0, 0, 19, 0, 0, 0, 0}, 1},
    {{37, 0, 0, 0, 0, 0, 0}, 3},
    {{0, 0, 0, 0, 57, 0, 0}, 5},
    {{0, 0, 0, 0, 0, 0, 1000}, 15},
    {{1, 0, 0, 0, 0, 0, 0}, 1},
    {{3000, 1, 10, 155, 6000, 834, 6}, 15},
};

// With default colors a switch takes 12 bytes and the final reset 4. A border is 12 + 78
// characters + 1 blank + 4 + CR LF = 97; a title has two more switches, 121; a bar row has
// fifteen, 265. The fixed lines are 4 * 97 + 2 * 121 + 265 = 895. Colors with other digit counts
// would change these sizes.
TEST(AnsiBulletin, IsEightNinetyFivePlusTwoSixtyFivePerRowWithDefaultColors) {
  for (const SizeRow& row : kSizes) {
    SCOPED_TRACE(row.rows);
    const std::string file = write_bulletin(make_records(row.counts), Form::ansi);
    EXPECT_EQ(file.size(), 895u + 265u * static_cast<std::size_t>(row.rows));
    const auto lines = lines_of(file);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(7 + row.rows));
    // Line sizes with their CR LF: borders and dividers 97, titles 121, bar rows and names 265.
    std::vector<std::size_t> sizes = {97, 121, 121, 97};
    sizes.insert(sizes.end(), static_cast<std::size_t>(row.rows), 265);
    sizes.insert(sizes.end(), {97, 265, 97});
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size() + 2, sizes[i]) << i;
  }
}

// A table whose every switch differs, with a zero, a negative and three-digit numbers in it.
constexpr std::array<std::int16_t, 19> kOddColors = {47,  1, 37, 0, 33, 22, 31, 3, 32, 4,
                                                     133, 5, 34, 6, 35, 0,  -1, 1, 300};

// A null `colors` keeps the table that make_records set up.
struct Case {
  const char* what;
  DayCounts counts;
  std::string_view from, to, name;
  const std::array<std::int16_t, 19>* colors;
};
// The counts of "past the scale" sit on both sides of each limit: 1000 and 160 go beyond the top
// row, 159 and 150 just reach it, 149 ends one row lower, 10 fills only the lowest row and 9 fills
// none.
const Case kCases[] = {
    {"example", kExampleCounts, "01-02-94", "01-31-94", "The Example Board", nullptr},
    {"odd colors", kExampleCounts, "01-02-94", "01-31-94", "The Example Board", &kOddColors},
    {"past the scale", {1000, 160, 159, 150, 149, 10, 9}, "05-01-94", "05-07-94", "X", nullptr},
    {"empty", {}, "", "", "", &kOddColors},
    {"long name",
     {3000, 1, 10, 155, 6000, 834, 6},
     "07-03-94",
     "07-09-94",
     "The Forty-Seven Character Board of Long Names!!",
     nullptr},
};

TEST(AnsiBulletin, ShowsThePlainLinesPlusOneSpace) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Records r = make_records(c.counts, c.from, c.to, c.name);
    if (c.colors != nullptr) r.colors.entries = *c.colors;
    const auto ansi = lines_of(write_bulletin(r, Form::ansi));
    const auto plain = lines_of(write_bulletin(r, Form::plain));
    ASSERT_EQ(ansi.size(), plain.size());
    // Entry 0 is the background that all switches share; entries 1 and 2 are the frame's attribute
    // and foreground.
    const std::string frame = sgr(r.colors.entries[1], r.colors.entries[2], r.colors.entries[0]);
    for (std::size_t i = 0; i < ansi.size(); ++i) {
      SCOPED_TRACE(i);
      // The extra blank comes before the reset, so it still has the frame's colors.
      EXPECT_EQ(without_switches(ansi[i]), plain[i] + " ");
      EXPECT_EQ(ansi[i].substr(0, frame.size()), frame);
      EXPECT_TRUE(ansi[i].ends_with(" " + kReset));
    }
  }
}

TEST(AnsiBulletin, GivesTitleBarsAndNamesTheirOwnSwitches) {
  Records r = make_records(kExampleCounts);
  r.colors.entries = kOddColors;
  const std::string F = sgr(1, 37, 47);
  const std::string T = sgr(0, 33, 47);
  // After the title's pair in entries 3 and 4 comes one attribute and foreground pair per day,
  // Sunday first: day d uses entries 5 + 2d and 6 + 2d, so Friday (d = 5) takes 15 and 16, here 0
  // and -1.
  const std::string D[7] = {sgr(22, 31, 47), sgr(3, 32, 47), sgr(4, 133, 47), sgr(5, 34, 47),
                            sgr(6, 35, 47),  sgr(0, -1, 47), sgr(1, 300, 47)};
  const std::string bar = "\xdb\xdb";
  const std::string v = "\xb3";
  const std::string end = " " + kReset;
  const auto lines = lines_of(write_bulletin(r, Form::ansi));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], F + "    " + v + std::string(15, ' ') + T +
                          "Day of Week Usage from 01-02-94 to 01-31-94" + F + std::string(14, ' ') +
                          v + end);
  EXPECT_EQ(lines[2], F + "    " + v + std::string(17, ' ') + T +
                          "102 Total Callers to The Example Board" + F + std::string(17, ' ') + v +
                          end);
  // Row 10: a day's switch before its two cells and the frame switch after them, also for
  // cells that are blank.
  EXPECT_EQ(lines[6], F + " 10 \xc5" + "   " + D[0] + "  " + F + "    " + v + "   " + D[1] + bar +
                          F + "   " + v + "   " + D[2] + bar + F + "    " + v + "    " + D[3] +
                          "  " + F + "     " + v + "    " + D[4] + "  " + F + "    " + v + "   " +
                          D[5] + bar + F + "   " + v + "    " + D[6] + bar + F + "     " + v + end);
  // A day's switch covers just the letters of its name; the blanks around it belong to the frame.
  EXPECT_EQ(lines[8], F + "    " + v + "  " + D[0] + "Sunday" + F + " " + v + " " + D[1] +
                          "Monday" + F + " " + v + " " + D[2] + "Tuesday" + F + " " + v + " " +
                          D[3] + "Wednesday" + F + " " + v + " " + D[4] + "Thursday" + F + " " + v +
                          " " + D[5] + "Friday" + F + " " + v + " " + D[6] + "Saturday" + F + "  " +
                          v + end);
}

TEST(AnsiBulletin, WritesZeroEntriesAsZero) {
  Records r = make_records(kExampleCounts);
  r.colors.entries.fill(0);
  const std::string file = write_bulletin(r, Form::ansi);
  const std::string zero = sgr(0, 0, 0);
  std::size_t switches = 0;
  for (std::size_t at = file.find(kEsc); at != std::string::npos; at = file.find(kEsc, at + 1)) {
    const bool is_zero = file.compare(at, zero.size(), zero) == 0;
    const bool is_reset = file.compare(at, kReset.size(), kReset) == 0;
    EXPECT_TRUE(is_zero || is_reset) << "at " << at;
    // Only the zero switches are counted. The reset at the end of each line is accepted above but
    // left out of the sum.
    switches += is_zero ? 1 : 0;
  }
  // Per line: borders 1, titles 3, bar rows 15, the names line 15; three bar rows here.
  EXPECT_EQ(switches, 4 * 1 + 2 * 3 + 3 * 15 + 15u);
}

TEST(AnsiBulletin, PassesHeaderAndFooterThroughOutsideTheSwitches) {
  const std::string chart = write_bulletin(make_records(kExampleCounts), Form::ansi);
  Records r = make_records(kExampleCounts);
  r.texts.header.assign("\x1b[1;31mHot files\x1b[0m 100% %s\n");
  r.texts.footer.assign("Bye");
  EXPECT_EQ(write_bulletin(r, Form::ansi),
            "\x1b[1;31mHot files\x1b[0m 100% %s\r\n" + chart + "Bye");
  // A text of just NONE with its line end and an empty text both add nothing, not even a line end.
  r.texts.header.assign("NONE\n");
  r.texts.footer.assign("");
  EXPECT_EQ(write_bulletin(r, Form::ansi), chart);
}

}  // namespace
