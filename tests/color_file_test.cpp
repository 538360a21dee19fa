/*
 * Checks how the lines of a color file become color entries, a header and a footer, and which of
 * those texts get printed. The file contents of the main table go through read(), which parses
 * them from memory. The last two tests open a path instead, and the final one compares its entries
 * with what read() gives for the same bytes. Expected entries start from the default colors or
 * from zeros, so a row shows just where its file departs from them.
 */
#include "run/color_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/text_stream.h"

namespace {

using Entries = std::array<std::int16_t, nuvik::kColorEntries>;

struct Read {
  nuvik::ColorTable colors;
  nuvik::BulletinText texts;
};

Read read(const std::string& file) {
  // The slack has to be appended before data() is taken, since growing the string may move it. The
  // view then covers the file's own bytes and leaves out the zeros behind them.
  std::string storage = file;
  storage.append(nuvik::platform::kReadSlack, '\0');
  auto reader =
      nuvik::platform::text_reader_for_memory(std::string_view(storage.data(), file.size()));
  Read result;
  nuvik::read_color_stream(reader, nuvik::kColorEntries, result.colors, result.texts);
  return result;
}

std::string lines(std::initializer_list<std::string_view> items) {
  std::string text;
  for (std::string_view item : items) (text += item) += "\r\n";
  return text;
}

// The first line, 40 and its line end, is 4 bytes long, so kNineteen.substr(4) below drops one
// number and leaves 18, to which a row adds a first line of its own.
const std::string kNineteen = lines({"40", "1", "37", "1", "33", "1", "31", "1", "32", "1", "33",
                                     "1", "34", "1", "35", "1", "36", "1", "37"});

TEST(ColorFile, LeadingInteger) {
  struct Case {
    std::string_view line;
    std::int16_t value;
  };
  // Digits are taken up to the first other character and the result keeps the low 16 bits: 32768
  // wraps to -32768, and 65537 - 65536 leaves 1. The twenty nines are 10^20 - 1, and 10^20 is a
  // multiple of 65536, so the low 16 bits are all ones.
  const Case cases[] = {
      {"37", 37},
      {"1 bold", 1},
      {" 37", 37},
      {"\t\v\f 42x", 42},
      {"+5", 5},
      {"-1", -1},
      {"", 0},
      {"abc", 0},
      {"- 5", 0},
      {"32767", 32767},
      {"32768", -32768},
      {"65536", 0},
      {"65537", 1},
      {"-32769", 32767},
      {"99999999999999999999", static_cast<std::int16_t>(0xFFFF)},
      {"0037", 37},
      {"3 7", 3},
      {"++3", 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.line));
    EXPECT_EQ(nuvik::leading_integer(row.line), row.value);
  }
}

TEST(ColorFile, NumbersHeaderAndFooter) {
  struct Case {
    const char* name;
    std::string file;
    Entries entries;
    std::string header, footer;
  };
  const Entries defaults = nuvik::kDefaultColors;
  // Starts as zeros, so the 14 entries the file doesn't reach are expected as 0, not as defaults.
  Entries five{};
  five[0] = 44;
  five[1] = 0;
  five[2] = 31;
  five[3] = 1;
  five[4] = 32;
  Entries with_comments = defaults;
  with_comments[0] = 41;
  const Case cases[] = {
      {"19 numbers, header, footer", kNineteen + "Welcome\r\nBye\r\n", defaults, "Welcome\n",
       "Bye\n"},
      {"19 numbers and no texts", kNineteen, defaults, "", ""},
      {"five numbers: the rest stay 0", lines({"44", "0", "31", "1", "32"}), five, "", ""},
      {"empty file", "", Entries{}, "", ""},
      {"only comments", lines({";a", ";b"}), Entries{}, "", ""},
      {"comments anywhere use up nothing",
       ";top\r\n41\r\n;mid\r\n" + kNineteen.substr(4) + ";before header\r\nH\r\n;x\r\nF\r\n",
       with_comments, "H\n", "F\n"},
      {"a blank before ; is no comment", " ;x\r\n" + kNineteen.substr(4),
       [] {
         // The leading blank makes this a number line without digits, so it uses up entry 0 with
         // the value 0 and the 18 numbers after it fill the rest.
         Entries e = nuvik::kDefaultColors;
         e[0] = 0;
         return e;
       }(),
       "", ""},
      {"an empty line uses an entry with 0", "\r\n" + kNineteen.substr(4),
       [] {
         Entries e = nuvik::kDefaultColors;
         e[0] = 0;
         return e;
       }(),
       "", ""},
      {"the last number without a line end keeps all its digits",
       kNineteen.substr(0, kNineteen.size() - 2), defaults, "", ""},
      {"a header cannot begin with ;", kNineteen + ";Header\r\nReal\r\nFoot\r\n", defaults,
       "Real\n", "Foot\n"},
      {"NONE texts are kept as read", kNineteen + "NONE\r\nNONE", defaults, "NONE\n", "NONE"},
      {"lines after the footer are ignored", kNineteen + "H\r\nF\r\n99\r\nmore\r\n", defaults,
       "H\n", "F\n"},
      {"a Ctrl-Z ends the file",
       kNineteen + "H\x1a"
                   "F\r\n",
       defaults, "H", ""},
      {"a 300-character number line is two lines",
       std::string(256, '7') + std::string(43, ' ') + "9\r\n" + kNineteen,
       [] {
         Entries e{};
         e[0] = nuvik::leading_integer(std::string(256, '7'));
         e[1] = 9;
         // The 256 sevens are the first piece, and 43 blanks with the 9 are the second, so two
         // entries are gone before kNineteen starts. Its first 17 numbers fill entries 2 to 18,
         // and the leftover 1 and 37 become header and footer.
         for (std::size_t i = 2; i < e.size(); ++i) e[i] = nuvik::kDefaultColors[i - 2];
         return e;
       }(),
       "1\n", "37\n"},
      {"a 300-character comment: its last 44 characters are a line of their own",
       ";" + std::string(255, 'c') + "12" + std::string(42, 'c') + "\r\n" + kNineteen.substr(4),
       [] {
         // The semicolon and 255 c's make up the first 256 characters. The other 44 begin with 12
         // and no semicolon, so they count as a number line for entry 0.
         Entries e = nuvik::kDefaultColors;
         e[0] = 12;
         return e;
       }(),
       "", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Read result = read(row.file);
    EXPECT_EQ(result.colors.entries, row.entries);
    EXPECT_EQ(result.texts.header.view(), row.header);
    EXPECT_EQ(result.texts.footer.view(), row.footer);
  }
}

TEST(ColorFile, WhichTextsArePrinted) {
  struct Case {
    std::string_view text;
    bool printed;
  };
  // The match is exact, line end included: a last line NONE without its newline is printed, and so
  // is one in lower case or with an extra blank.
  const Case cases[] = {{"", false},       {"NONE\n", false}, {"NONE", true},    {"none\n", true},
                        {"NONE \n", true}, {" NONE\n", true}, {"Hello\n", true}, {"\n", true}};
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.text));
    nuvik::LineText text;
    text.assign(row.text);
    EXPECT_EQ(nuvik::is_printed(text), row.printed);
  }
}

// A color file that cannot be read as a file leaves every default and disables both texts.
TEST(ColorFile, MissingOrDirectoryGivesDefaults) {
  for (const char* name : {"/nonexistent/NUVIK.COL", "/"}) {
    SCOPED_TRACE(name);
    nuvik::ColorTable colors;
    nuvik::BulletinText texts;
    EXPECT_FALSE(nuvik::read_color_file(name, 19, colors, texts));
    EXPECT_EQ(colors.entries, nuvik::kDefaultColors);
    EXPECT_EQ(texts.header.view(), "NONE\n");
    EXPECT_EQ(texts.footer.view(), "NONE\n");
    EXPECT_FALSE(nuvik::is_printed(texts.header));
  }
}

// A file that opens is read into the records as they are: a short one leaves the entries it
// lacks as they were (0 in a fresh record) and says where each value it gave came from.
TEST(ColorFile, OpenedFileKeepsWhatItLacks) {
  struct Case {
    const char* name;
    std::string file;
    std::size_t entries_read;
    int header_line;
  };
  const Case cases[] = {
      {"three numbers", "40\n;c\n1\n37\n", 3, 0},
      {"empty", "", 0, 0},
      {"19 numbers and a header", kNineteen + "Hi\r\n", 19, 20},
  };
  const std::string path = ::testing::TempDir() + "color_file_test.COL";
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    {
      // Binary mode keeps the line ends as written, and the inner block closes the stream so that
      // the bytes have left its buffer before read_color_file opens the path.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << row.file;
    }
    nuvik::ColorTable colors;
    nuvik::BulletinText texts;
    nuvik::ColorFileLines where;
    EXPECT_TRUE(nuvik::read_color_file(path, 19, colors, texts, &where));
    EXPECT_EQ(colors.entries, read(row.file).colors.entries);
    for (std::size_t k = row.entries_read; k < colors.entries.size(); ++k) {
      EXPECT_EQ(colors.entries[k], 0) << k;
    }
    EXPECT_EQ(where.entries_read, row.entries_read);
    EXPECT_EQ(where.header_line, row.header_line);
  }
  std::remove(path.c_str());
}

}  // namespace
