#include "stats/stats_text.h"

#include <array>
#include <cstddef>

#include "analysis/calendar.h"
#include "platform/cp437.h"

namespace nuvik::stats {
namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";
constexpr std::string_view kCutMark = "...";
constexpr std::string_view kFormulaStarts = "=+-@";
constexpr std::size_t kEscapeChars = 4;  // \xNN

bool is_printable_ascii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

void append_hex_byte(std::string& out, std::string_view prefix, unsigned char c) {
  out += prefix;
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 (Unicode's table 3-7: no
// overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  const std::size_t left = text.size() - at;
  auto in = [](unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
  };
  if (lead < 0x80) return 1;
  if (in(lead, 0xC2, 0xDF)) return left >= 2 && in(byte(1), 0x80, 0xBF) ? 2 : 0;
  if (in(lead, 0xE0, 0xEF)) {
    if (left < 3) return 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(lead, 0xF0, 0xF4)) {
    if (left < 4) return 0;
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void append_shown(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_printable_ascii(byte) && c != '\\') {
      out += c;
    } else {
      append_hex_byte(out, "\\x", byte);
    }
  }
}

void append_shown_cut(std::string& out, std::string_view text, std::size_t columns) {
  std::string shown;
  append_shown(shown, text);
  if (shown.size() > columns && columns > kCutMark.size()) {
    // Only between whole escapes: the part of one left before the mark would read as other
    // bytes. Every backslash of a shown text starts an escape, the backslash itself being one.
    std::size_t keep = columns - kCutMark.size();
    for (std::size_t back = 1; back < kEscapeChars && back <= keep; ++back) {
      if (shown[keep - back] == '\\') {
        keep -= back;
        break;
      }
    }
    shown.resize(keep);
    shown += kCutMark;
  }
  out += shown;
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8_length(text, at);
    if (length == 0) {
      append_hex_byte(out, "\\u00", byte);  // a stray byte, as the code point of its value
      ++at;
      continue;
    }
    if (length == 1) {
      if (byte == '"' || byte == '\\') {
        out += '\\';
        out += static_cast<char>(byte);
      } else if (byte < 0x20 || byte == 0x7F) {
        append_hex_byte(out, "\\u00", byte);
      } else {
        out += static_cast<char>(byte);
      }
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      append_hex_byte(out, "\\u00", static_cast<unsigned char>(text[at + 1]));  // C1 control
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  out += '"';
}

void append_html_text(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&#39;";
        continue;
      default:
        break;
    }
    if (byte >= 0x80) {
      out += platform::cp437_glyph_utf8(byte).view();
    } else if (is_printable_ascii(byte) && c != '\\') {
      out += c;
    } else {
      append_hex_byte(out, "\\x", byte);
    }
  }
}

void append_csv_field(std::string& out, std::string_view text) {
  std::string shown;
  // A spreadsheet takes a cell that starts so for a formula, which could run commands: the
  // apostrophe makes it text, and shows nowhere else. A tab or CR never starts a shown text.
  const bool formula = !text.empty() && kFormulaStarts.find(text.front()) != std::string::npos;
  if (formula) shown += '\'';
  append_shown(shown, text);
  const bool quoted = formula || shown.find_first_of(",\"") != std::string::npos ||
                      (!shown.empty() && (shown.front() == ' ' || shown.back() == ' '));
  if (!quoted) {
    out += shown;
    return;
  }
  out += '"';
  for (const char c : shown) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_number(std::string& out, std::int64_t value) {
  std::array<char, 24> digits{};
  std::size_t length = 0;
  const bool negative = value < 0;
  // Digit by digit from the remainder, so the most negative value needs no special case.
  do {
    const auto digit = static_cast<int>(value % 10);
    digits[length++] = static_cast<char>('0' + (negative ? -digit : digit));
    value /= 10;
  } while (value != 0);
  if (negative) out += '-';
  while (length > 0) out += digits[--length];
}

std::string iso_day(int day) {
  if (day == kNoDay) return {};
  const auto text = iso_date_text(day);
  return {text.data(), text.size()};
}

void append_padded(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

void append_left(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace nuvik::stats
