#include "run/color_file.h"

#include <array>

#include "platform/shared_file.h"

namespace nuvik {
namespace {

constexpr std::size_t kColorFileBuffer = 4096;

bool is_comment(const LineText& line) { return line.length > 0 && line.bytes[0] == ';'; }

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool is_printed(const LineText& text) { return !text.empty() && text.view() != kDisablingText; }

bool holds_number(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
  return i < line.size() && line[i] >= '0' && line[i] <= '9';
}

std::int16_t leading_integer(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  // Only the low 16 bits are kept, so the digits can be folded in modulo 2^16 as they come.
  std::uint16_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(line[i] - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

void read_color_stream(platform::TextReader& file, std::uint16_t entry_count, ColorTable& colors,
                       BulletinText& texts, ColorFileLines* lines) {
  LineText line;
  int line_number = 0;
  std::size_t filled = 0;
  const std::size_t wanted = std::min<std::size_t>(entry_count, colors.entries.size());
  while (filled < entry_count) {
    if (read_line_piece(file, line) != platform::ReadStatus::ok) return;  // texts stay as they are
    ++line_number;
    if (is_comment(line)) continue;
    std::string_view number = line.view();
    if (!number.empty() && number.back() == '\n') number.remove_suffix(1);
    // An entry_count beyond the table still consumes its lines, but only 19 places exist.
    if (filled < wanted) {
      colors.entries[filled] = leading_integer(number);
      if (lines != nullptr) {
        lines->line[filled] = line_number;
        lines->holds_number[filled] = holds_number(number);
        lines->entries_read = filled + 1;
      }
    }
    ++filled;
  }
  for (LineText* text : {&texts.header, &texts.footer}) {
    do {
      if (read_line_piece(file, line) != platform::ReadStatus::ok) return;
      ++line_number;
    } while (is_comment(line));
    *text = line;  // whole, with its line end
    if (lines == nullptr) continue;
    if (text == &texts.header) {
      lines->header_line = line_number;
      lines->header_holds_number = holds_number(line.view());
    } else {
      lines->footer_line = line_number;
    }
  }
}

bool read_color_file(std::string_view file_name, std::uint16_t entry_count, ColorTable& colors,
                     BulletinText& texts, ColorFileLines* lines) {
  platform::FileHandle file;
  if (!platform::open_plain_read(file_name, file)) {
    colors.entries = kDefaultColors;
    texts.header.assign(kDisablingText);
    texts.footer.assign(kDisablingText);
    return false;
  }
  static std::array<char, kColorFileBuffer + platform::kReadSlack> buffer;
  platform::TextReader reader = platform::text_reader_for_fd(file.fd, buffer);
  read_color_stream(reader, entry_count, colors, texts, lines);
  platform::close_file(file);
  return true;
}

}  // namespace nuvik
