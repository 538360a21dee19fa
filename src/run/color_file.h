// The optional color file: 19 color numbers (ANSI SGR values), a header and a footer line,
// with ";" comment lines. A file that cannot be opened leaves the built-in defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"
#include "platform/text_stream.h"
#include "run/color_table.h"

namespace nuvik {

inline constexpr std::string_view kColorFileName = "NUVIK.COL";

// Where the entries, header and footer of a color file came from, for a check of the file.
// Line numbers count every line piece from 1, comments included; 0 means the file ended first.
struct ColorFileLines {
  std::array<int, kColorEntries> line{};
  std::array<bool, kColorEntries> holds_number{};  // the entry's line has digits to read
  std::size_t entries_read = 0;
  int header_line = 0;
  int footer_line = 0;
  bool header_holds_number = false;  // a number line taken as the header: numbers too many
};

// Reads the color file named `file_name` (looked up in the current directory): entries 0 to
// entry_count - 1, then header and footer. Reading stops quietly at the end of the file or at
// a read error, keeping what was read: entries and texts a short file does not reach keep what
// `colors` and `texts` held before (0 and empty in a fresh record). A number line gives its
// leading integer, low 16 bits. When the file cannot be opened (missing, a directory), all 19
// defaults apply and both texts are the disabling value. Never reports anything; returns
// whether the file was opened. `lines`, when given, learns where each value came from.
bool read_color_file(std::string_view file_name, std::uint16_t entry_count, ColorTable& colors,
                     BulletinText& texts, ColorFileLines* lines = nullptr);
// The same over an open stream (the part after a successful open). `lines`, when given, learns
// where each value came from.
void read_color_stream(platform::TextReader& file, std::uint16_t entry_count, ColorTable& colors,
                       BulletinText& texts, ColorFileLines* lines = nullptr);
// A number line's value: leading white space, an optional sign, digits; low 16 bits, signed.
[[nodiscard]] std::int16_t leading_integer(std::string_view line);
// True when leading_integer finds digits in the line (white space and a sign may come first).
[[nodiscard]] bool holds_number(std::string_view line);

}  // namespace nuvik
