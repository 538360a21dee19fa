#include "preview/rip_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using nuvik::preview::RipArguments;
using nuvik::preview::RipItem;
using nuvik::preview::RipLayout;
using nuvik::preview::RipParameters;
using nuvik::preview::RipReader;

#define CRLF "\r\n"

// One item as a short text: "L:00010A0E" for a command, "'text'" for a text run.
std::vector<std::string> items_of(std::string_view input) {
  std::vector<std::string> items;
  RipReader reader{input};
  RipItem item;
  while (nuvik::preview::read_rip_item(reader, item)) {
    if (item.kind == RipItem::Kind::command) {
      items.push_back(item.name + ":" + item.parameters);
    } else {
      items.push_back("'" + std::string(item.text) + "'");
    }
  }
  return items;
}

struct ReaderRow {
  std::string_view input;
  std::vector<std::string> items;
};

TEST(RipReader, SplitsCommandLinesAndText) {
  const ReaderRow rows[] = {
      {"!|c0F" CRLF, {"c:0F"}},
      {"!|L00010A0E|c02|#" CRLF, {"L:00010A0E", "c:02", "#:"}},
      // Level digits belong to the name, up to nine of them.
      {"!|1U010100003200<>Label<>", {"1U:010100003200<>Label<>"}},
      {"!|15L0|123456789Xab", {"15L:0", "123456789X:ab"}},
      {"!|1234567891X", {"1234567891:X"}},
      // The line end closes the command line and is no text.
      {"!|c0F" CRLF "!|c01\n!|c02\r", {"c:0F", "c:01", "c:02"}},
      {"!|c0F" CRLF CRLF, {"c:0F", "'" CRLF "'"}},
      // Text before, between and after command lines, line end included.
      {"Day of Week" CRLF "!|c0F" CRLF "Footer" CRLF,
       {"'Day of Week" CRLF "'", "c:0F", "'Footer" CRLF "'"}},
      // A "!|" in mid-line is text; after a CR a new line starts.
      {"x!|c0F" CRLF, {"'x!|c0F" CRLF "'"}},
      {"\r!|c01", {"'\r'", "c:01"}},
      {"|1K|!pipes" CRLF, {"'|1K|!pipes" CRLF "'"}},
      {"!x|c0F", {"'!x|c0F'"}},
      {"!", {"'!'"}},
      // ANSI control sequences that open a line leave it open for a command line.
      {"\x1b[35m!|c0F" CRLF, {"'\x1b[35m'", "c:0F"}},
      {"\x1b[0m\x1b[1;33m!|c0F", {"'\x1b[0m\x1b[1;33m'", "c:0F"}},
      {"\x1b[35mx!|c0F", {"'\x1b[35mx!|c0F'"}},
      {"\x1b[1!|c0F", {"'\x1b[1!|c0F'"}},
      // Control-A or Control-B open a command line anywhere.
      {"ab\x01|c0F" CRLF "cd", {"'ab'", "c:0F", "'cd'"}},
      {"\x02|c0F", {"c:0F"}},
      {"\x01x", {"'\x01x'"}},
      // Empty commands: a bar with nothing after it.
      {"!||c0F", {"c:0F"}},
      {"!|", {}},
      {"!|" CRLF "x", {"'x'"}},
      {"!|1" CRLF, {}},
  };
  for (const ReaderRow& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(items_of(row.input), row.items);
  }
}

TEST(RipReader, ResolvesEscapesAndJoinsContinuedLines) {
  const ReaderRow rows[] = {
      {"!|@0011a\\|b\\!c\\\\d", {"@:0011a|b!c\\d"}},
      // A backslash before any other byte stays.
      {"!|@0011\\x\\", {"@:0011\\x\\"}},
      // A backslash before the line end joins the next line, CR LF or a bare LF or CR.
      {"!|c0\\" CRLF "F" CRLF, {"c:0F"}},
      {"!|c0\\\nF|c\\\r01", {"c:0F", "c:01"}},
      {"!|L00\\" CRLF "|c01", {"L:00", "c:01"}},
      {"!|\\" CRLF "1\\" CRLF "U0", {"1U:0"}},
      // Two backslashes before the line end are one literal backslash, and the line ends; three
      // are a literal backslash and a continuation.
      {"!|@0011x\\\\" CRLF "hello", {"@:0011x\\", "'hello'"}},
      {"!|@0011x\\\\\\" CRLF "hi", {"@:0011x\\hi"}},
  };
  for (const ReaderRow& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(items_of(row.input), row.items);
  }
}

TEST(RipReader, TakesAnyBytes) {
  const ReaderRow rows[] = {
      {std::string_view("\0!|c\0" CRLF, 7), {std::string("'\0!|c\0" CRLF "'", 9)}},
      {std::string_view("!|\0\xff" CRLF, 6), {std::string("\0:\xff", 3)}},
      {"!|\xdb\xdb", {"\xdb:\xdb"}},
      {"\xff\xfe", {"'\xff\xfe'"}},
  };
  for (const ReaderRow& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(items_of(row.input), row.items);
  }
  // A command line longer than any command is cut, and the reader goes on after it.
  const std::string long_line =
      "!|@0000" + std::string(3 * nuvik::preview::kRipMaxParameterBytes, 'x') + CRLF "!|c01";
  RipReader reader{long_line};
  RipItem item;
  ASSERT_TRUE(nuvik::preview::read_rip_item(reader, item));
  EXPECT_EQ(item.parameters.size(), nuvik::preview::kRipMaxParameterBytes);
  ASSERT_TRUE(nuvik::preview::read_rip_item(reader, item));
  EXPECT_EQ(item.name + item.parameters, "c01");
  EXPECT_FALSE(nuvik::preview::read_rip_item(reader, item));
}

struct NumberRow {
  std::string_view parameters;
  std::vector<int> widths;
  std::vector<int> values;
  bool complete;
};

TEST(RipParameters, ReadsBase36Fields) {
  const NumberRow rows[] = {
      {"0Z", {2}, {35}, true},
      {"10", {2}, {36}, true},
      {"ZZ", {2}, {1295}, true},
      {"zz", {2}, {1295}, true},
      {"1BLC", {4}, {61680}, true},
      {"0A0B1", {2, 2, 1}, {10, 11, 1}, true},
      // The last field may be shorter ("!|cA"); a field with nothing left is missing.
      {"A", {2}, {10}, true},
      {"0A0", {2, 2}, {10, 0}, true},
      {"0A", {2, 2}, {10, 0}, false},
      {"", {2}, {0}, false},
      // A byte that is no digit counts as 0.
      {"!!", {2}, {0}, true},
      {"1 ", {2}, {36}, true},
  };
  for (const NumberRow& row : rows) {
    SCOPED_TRACE(std::string(row.parameters));
    RipParameters p{row.parameters};
    std::vector<int> values;
    for (const int width : row.widths) values.push_back(p.number(width));
    EXPECT_EQ(values, row.values);
    EXPECT_EQ(p.complete, row.complete);
  }
}

TEST(RipParameters, LeavesTheTextParameter) {
  RipParameters p{"0K34 90"};
  EXPECT_EQ(p.number(2), 20);
  EXPECT_EQ(p.number(2), 112);
  EXPECT_EQ(p.rest(), " 90");
  EXPECT_FALSE(p.at_end());
  RipParameters empty{"0K"};
  empty.number(2);
  EXPECT_TRUE(empty.at_end());
  EXPECT_EQ(empty.rest(), "");
}

TEST(RipParameters, DigitValues) {
  const std::pair<char, int> rows[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'Z', 35},   {'a', 10},
                                       {'z', 35}, {'!', -1}, {' ', -1}, {'\xdb', -1}};
  for (const auto& [c, value] : rows) {
    SCOPED_TRACE(std::string(1, c));
    EXPECT_EQ(nuvik::preview::meganum_digit(c), value);
  }
}

struct SplitRow {
  RipLayout layout;
  std::string_view parameters;
  bool complete;
  std::vector<int> numbers;  // the fixed fields
  std::vector<int> coordinates;
  std::string_view text;
};

TEST(RipArguments, SplitsByTheLayout) {
  const SplitRow rows[] = {
      {{"2222"}, "000A0B0C", true, {0, 10, 11, 12}, {}, ""},
      {{"22"}, "0A0Bhello", true, {10, 11}, {}, "hello"},
      {{""}, "any text", true, {}, {}, "any text"},
      {{"242"}, "011BLC03", true, {1, 61680, 3}, {}, ""},
      {{"222211"}, "000000000", false, {0, 0, 0, 0, 0, 0}, {}, ""},
      // Points: as many as the count says, and no point without its y.
      {{"2", true}, "02000A0B0C", true, {2}, {0, 10, 11, 12}, ""},
      {{"2", true}, "03000A0B", true, {3}, {0, 10}, ""},
      {{"2", true}, "01000A0B0C", true, {1}, {0, 10}, "0B0C"},
      {{"2", true}, "", false, {0}, {}, ""},
  };
  for (const SplitRow& row : rows) {
    SCOPED_TRACE(std::string(row.layout.widths) + " " + std::string(row.parameters));
    RipArguments out;
    ASSERT_EQ(nuvik::preview::split_arguments(row.parameters, row.layout, out), row.complete);
    if (!row.complete) continue;
    EXPECT_EQ(std::vector<int>(out.number.begin(), out.number.begin() + row.numbers.size()),
              row.numbers);
    EXPECT_EQ(
        std::vector<int>(out.coordinates.begin(), out.coordinates.begin() + 2 * out.point_count),
        row.coordinates);
    EXPECT_EQ(out.text, row.text);
  }
  // A list longer than any polygon is cut at the longest.
  std::string many = "ZZ";
  for (int i = 0; i < nuvik::preview::kRipMaxPoints + 5; ++i) many += "0101";
  RipArguments out;
  ASSERT_TRUE(nuvik::preview::split_arguments(many, {"2", true}, out));
  EXPECT_EQ(out.point_count, nuvik::preview::kRipMaxPoints);
}

}  // namespace
