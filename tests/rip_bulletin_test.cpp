/*
 * Checks the RIP form of the bulletin byte by byte. Most cases build records with make_records,
 * change a field or two, and compare single lines of the fourteen that scene() returns. Day lines
 * also go through cells_of, which turns their text commands back into a column of cells. Two cases
 * drive the writers themselves over a string in memory and must flush before they compare it.
 * Coordinates in the expected text are pairs of base-36 digits (1S is 1 * 36 + 28 = 64), while
 * colors are hexadecimal.
 */
#include "bulletins/rip_bulletin.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin_support.h"

namespace {

using namespace bulletin_support;

// Callers from Sunday to Saturday. They add up to 102, the total that the first title row below
// passes in.
constexpr DayCounts kExampleCounts = {9, 12, 25, 7, 0, 31, 18};

// Lines of the scene: A to E, the seven days, F and G.
constexpr std::size_t kLineA = 0;
constexpr std::size_t kLineE = 4;
constexpr std::size_t kFirstDay = 5;
constexpr std::size_t kLineF = 12;
constexpr std::size_t kLineG = 13;
constexpr std::size_t kSceneLines = 14;

std::vector<std::string> scene(const Records& r) {
  auto lines = lines_of(write_bulletin(r, Form::rip));
  EXPECT_EQ(lines.size(), kSceneLines);
  // EXPECT_EQ does not stop the test. With a wrong line count the resize still makes every index
  // below kSceneLines valid, and a lost line then shows up as an empty string in the caller's own
  // check.
  lines.resize(kSceneLines);
  return lines;
}

TEST(RipBulletin, WritesTheDefaultColorsAsPaletteIndices) {
  const auto lines = scene(make_records(kExampleCounts));
  EXPECT_EQ(lines[kLineA], "!|1K|*|w0010271610|W00|=00000001|S0100|B0A0GHI6O|c0F");
  EXPECT_TRUE(lines[kLineE].starts_with("!|1B0000020074030E000F080000000F07000000|1U"))
      << lines[kLineE];
  // Sunday first. SGR counts red as 1 and blue as 4, the palette blue as 1 and red as 4, and a
  // bright color adds 8. Bright SGR 34 is therefore 1 + 8 = 09, and the list does not run in
  // numeric order.
  const std::string_view day_colors[] = {"0C", "0A", "0E", "09", "0D", "0B", "0F"};
  for (std::size_t day = 0; day < 7; ++day) {
    EXPECT_TRUE(lines[kFirstDay + day].starts_with("!|c" + std::string(day_colors[day]) + "|@"))
        << lines[kFirstDay + day];
  }
  EXPECT_EQ(lines[kLineF],
            "!|1B00000200ZM030E000F080000020807000000|1U28604Q6G1X20<><E>nter<>^M"
            "|1U7I60A06G2B00<><S>top<>S|1UCS60FA6G2600<><N>on-Stop<>N");
  EXPECT_EQ(lines[kLineG],
            "!|c0F|L2860286G|L286G4Q6G|L4Q6G4Q60|L4Q602860|L7I607I6G|L7I6GA06G|LA06GA060"
            "|LA0607I60|LCS60CS6G|LCS6GFA6G|LFA6GFA60|LFA60CS60|#|#|#");
}

// Lines B to D hold no color, count or name, so they are compared whole. The labels in line D go
// down from 150 to 10 in steps of ten callers, at the same y values as the rows in cells_of;
// shorter numbers are padded to three characters to stay aligned on the right.
TEST(RipBulletin, WritesTheFixedLinesAsTheyStand) {
  const auto lines = scene(make_records(kExampleCounts));
  EXPECT_EQ(lines[1],
            "!|L1O0OH80O|LH80OH85S|LH85S1O5S|L1O5S1O0O|L1O1KH81K|L1O54H854|Y00000100|L3M5S3M1K"
            "|L5K5S5K1K|L7S5S7S1K|LAK5SAK1K|LD25SD21K|LF05SF01K|L1E4W1O4W");
  EXPECT_EQ(lines[2],
            "!|L1E4O1O4O|L1E4G1O4G|L1E481O48|L1E401O40|L1E3S1O3S|L1E3K1O3K|L1E3C1O3C|L1E341O34"
            "|L1E2W1O2W|L1E2O1O2O|L1E2G1O2G|L1E281O28|L1E201O20|L1E1S1O1S");
  EXPECT_EQ(lines[3],
            "!|@0K1S150|@0K20140|@0K28130|@0K2G120|@0K2O110|@0K2W100|@0K34 90|@0K3C 80|@0K3K 70"
            "|@0K3S 60|@0K40 50|@0K48 40|@0K4G 30|@0K4O 20|@0K4W 10");
}

TEST(RipBulletin, WritesUnconvertedEntriesInHexadecimal) {
  Records r = make_records(kExampleCounts);
  // Background 32767 (no map lists it), frame 37 after an attribute of 5 (stands alone),
  // title -1 after a bright token, Sunday 255 after a normal one.
  r.colors.entries = {32767, 5, 37, 1, -1, 0, 255, 1, 32, 1, 33, 1, 34, 1, 35, 1, 36, 1, 37};
  const auto lines = scene(r);
  // Two digits are the least, not the most: 37 gives c25, while 32767 takes four digits and makes
  // the S command longer.
  EXPECT_EQ(lines[kLineA], "!|1K|*|w0010271610|W00|=00000001|S017FFF|B0A0GHI6O|c25");
  // The title color -1 comes out as its low 16 bits, FFFF, and the background follows later in the
  // same command as 7FFF.
  EXPECT_TRUE(lines[kLineE].starts_with("!|1B000002007403FFFF000F087FFF00000F07000000|1U"))
      << lines[kLineE];
  EXPECT_TRUE(lines[kFirstDay].starts_with("!|cFF|@")) << lines[kFirstDay];
  // The underline color is background + 8 in 16 bits: 32767 + 8 wraps to 0x8007.
  EXPECT_TRUE(lines[kLineF].starts_with("!|1B00000200ZM03FFFF000F087FFF0002800707000000|1U"))
      << lines[kLineF];
  EXPECT_TRUE(lines[kLineG].starts_with("!|c25|L")) << lines[kLineG];
}

// The writers share one color table: the RIP writer converts a copy of it, so the table keeps its
// SGR numbers and writing the bulletin again gives the same bytes.
TEST(RipBulletin, LeavesTheSharedColorTableAsItWas) {
  Records r = make_records(kExampleCounts);
  // A copy taken before the first write; a reference would change along with the table and prove
  // nothing.
  const auto sgr = r.colors.entries;
  std::string sink;
  std::array<char, 256> buffer{};
  nuvik::platform::TextWriter writer = nuvik::platform::text_writer_for_memory(sink, buffer);
  nuvik::write_rip_bulletin(writer,
                            {r.settings.bbs_name.view(), r.colors, r.tally, r.chart, r.texts});
  // The buffer is much smaller than the bulletin, and its last part reaches the sink only with
  // this flush.
  nuvik::platform::flush_text(writer);
  EXPECT_EQ(r.colors.entries, sgr);
  // A table converted in place would be converted a second time here and give other color numbers.
  EXPECT_EQ(write_bulletin(r, Form::rip), sink);
}

// The fifteen text commands of a day line, top row first: "@" x y and the cell twice.
std::string cells_of(std::string_view line, std::string_view x) {
  // Base-36 y values from 64 (1S) to 176 (4W), 8 apart, one for each row of ten callers.
  static constexpr std::string_view kRows[] = {"1S", "20", "28", "2G", "2O", "2W", "34", "3C",
                                               "3K", "3S", "40", "48", "4G", "4O", "4W"};
  std::string cells;
  for (std::string_view y : kRows) {
    const std::string command = "|@" + std::string(x) + std::string(y);
    const auto at = line.find(command);
    // The length test keeps pair[1] in range when a command stands at the very end of the line.
    // Both error texts are shorter than fifteen characters, so they can't equal an expected
    // column.
    if (at == std::string_view::npos || at + command.size() + 2 > line.size()) return "missing";
    const auto pair = line.substr(at + command.size(), 2);
    if (pair[0] != pair[1]) return "unequal pair";
    cells += pair[0];
  }
  return cells;
}

// Where one day stands: x is the base-36 column of its cells, name the whole command that must end
// its line.
struct DayLine {
  std::string_view x;
  std::string_view name;
};
constexpr DayLine kDays[] = {{"28", "|@1Y5CSunday"},   {"46", "|@3W5CMonday"},
                             {"6E", "|@5U5CTuesday"},  {"8W", "|@825CWednesday"},
                             {"BE", "|@AU5CThursday"}, {"DM", "|@DC5CFriday"},
                             {"FU", "|@FA5CSaturday"}};

// Each full ten callers fill one cell from the bottom up, on a fixed scale: 45 gives four cells
// even when it is the highest count of the week. 150 fills all fifteen, 159 looks the same, and
// from 160 on a plus takes the place of the top cell.
TEST(RipBulletin, DrawsFifteenRowsOfCellsWhateverTheBusiestDay) {
  struct Row {
    std::int32_t count;
    std::string_view top_down;
  };
  const Row rows[] = {
      {0, "               "},
      {9, "               "},
      {30, "            \xdb\xdb\xdb"},
      {45, "           \xdb\xdb\xdb\xdb"},
      {149, " \xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
      {150, "\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
      {159, "\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
      {160, "+\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
      {20001, "+\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb"},
  };
  const std::string blank(15, ' ');
  for (int day = 0; day < 7; ++day) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << "day " << day << ", " << row.count << " callers");
      DayCounts counts{};
      counts[static_cast<std::size_t>(day)] = row.count;
      const auto lines = scene(make_records(counts));
      // All seven lines are checked each time, so a count that lands on the wrong day, or spills
      // into a second one, fails as well.
      for (int other = 0; other < 7; ++other) {
        const DayLine& d = kDays[other];
        const std::string& line = lines[kFirstDay + static_cast<std::size_t>(other)];
        EXPECT_EQ(cells_of(line, d.x), other == day ? std::string(row.top_down) : blank);
        EXPECT_TRUE(line.ends_with(d.name)) << line;
      }
    }
  }
}

// A bare pipe would start a new command in the middle of a text, so these three characters get a
// backslash. Other bytes pass unchanged; the row with percent signs shows that the text is not
// used as a format.
TEST(RipText, EscapesBackslashPipeAndBang) {
  struct Row {
    std::string_view text, written;
  };
  const Row rows[] = {
      {"", ""},
      {"The Example Board", "The Example Board"},
      {"a|b", "a\\|b"},
      {"!", "\\!"},
      {"\\", "\\\\"},
      {"\\|!", "\\\\\\|\\!"},
      {"100% %s %d", "100% %s %d"},
      {"<>", "<>"},  // RIPscrip has no escape for it
      {"^M \x1b \xdb", "^M \x1b \xdb"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string sink;
    std::array<char, 64> buffer{};
    auto writer = nuvik::platform::text_writer_for_memory(sink, buffer);
    nuvik::write_rip_text(writer, row.text);
    nuvik::platform::flush_text(writer);
    EXPECT_EQ(sink, row.written);
  }
}

// The total is a value of its own and not the sum of the days: the second row prints 151 although
// the counts add up to 102. 33002 and 100000 lie above the largest signed and unsigned 16-bit
// numbers. A name that ends in <> gives <><> at the end, its own pair and then the one that closes
// the command.
TEST(RipBulletin, EscapesTheDataInTheTitleLineOnly) {
  struct Row {
    std::string_view from, to, name;
    std::int32_t total;
    std::string_view line;
  };
  const Row rows[] = {
      {"01-02-94", "01-31-94", "The Example Board", 102,
       "!|1B0000020074030E000F080000000F07000000|1U1Y0WGY140000<>Day of Week Usage from 01-02-94"
       " to 01-31-94<>|1U1Y14GY1C0000<>102 Total Callers to The Example Board<>"},
      {"01|02!94", "\\1-31-94", "100% Pure | Fun! \\ Board <>", 151,
       "!|1B0000020074030E000F080000000F07000000|1U1Y0WGY140000<>Day of Week Usage from "
       "01\\|02\\!94 to \\\\1-31-94<>|1U1Y14GY1C0000<>151 Total Callers to 100% Pure \\| Fun\\! "
       "\\\\ Board <><>"},
      // Counts are 32 bits: the total is printed whole.
      {"", "", "", 33002,
       "!|1B0000020074030E000F080000000F07000000|1U1Y0WGY140000<>Day of Week Usage from  to "
       "<>|1U1Y14GY1C0000<>33002 Total Callers to <>"},
      {"", "", "", 100000,
       "!|1B0000020074030E000F080000000F07000000|1U1Y0WGY140000<>Day of Week Usage from  to "
       "<>|1U1Y14GY1C0000<>100000 Total Callers to <>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto lines = scene(make_records(kExampleCounts, row.from, row.to, row.name, row.total));
    EXPECT_EQ(lines[kLineE], row.line);
  }
}

// NONE alone on its line, or an empty text, adds nothing, but NONE with a blank after it is
// ordinary text. A line feed is written as CR LF, and a footer without one gets none.
TEST(RipBulletin, EndsWithTheFooterOrTheLastSceneLine) {
  struct Row {
    std::string_view header, footer;
    std::string_view before, after;  // bytes before line A and after the CR LF of line G
  };
  const Row rows[] = {
      {"NONE\n", "NONE\n", "", ""},
      {"", "", "", ""},
      {"Hi\n", "Bye\n", "Hi\r\n", "Bye\r\n"},
      // Header and footer are whole lines, not text parameters: nothing in them is escaped.
      {"|1K|!pipes and \\back\\slashes\n", "\n", "|1K|!pipes and \\back\\slashes\r\n", "\r\n"},
      {"NONE \n", "Bye", "NONE \r\n", "Bye"},
  };
  const std::string plain = write_bulletin(make_records(kExampleCounts), Form::rip);
  // The rows below put text around this bulletin, so it must start with line A and end with line
  // G, with no header or footer of its own. Otherwise every row would fail for the same reason,
  // hence ASSERT.
  ASSERT_TRUE(plain.starts_with("!|1K|*|w"));
  ASSERT_TRUE(plain.ends_with("|#|#|#\r\n"));
  // "!|1K|*" opens line A and is not written again at the end.
  EXPECT_EQ(plain.find("!|1K|*", 1), std::string::npos);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.before);
    Records r = make_records(kExampleCounts);
    r.texts.header.assign(row.header);
    r.texts.footer.assign(row.footer);
    EXPECT_EQ(write_bulletin(r, Form::rip),
              std::string(row.before) + plain + std::string(row.after));
  }
}

}  // namespace
