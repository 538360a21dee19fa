#include "preview/rip_decode.h"

#include <algorithm>

namespace nuvik::preview {

namespace {

constexpr char kCommandBar = '|';
constexpr char kCommandMark = '!';
constexpr char kEscape = '\\';
// Control-A and Control-B open a command line in mid-line: only a host sends them, a caller
// typing into a message cannot.
constexpr char kStartOfHeader = '\x01';
constexpr char kStartOfText = '\x02';
constexpr char kEscapeByte = '\x1b';
constexpr std::string_view kRipLineStart = "!|";

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

bool opens_command_line(const RipReader& reader) {
  const std::string_view in = reader.input;
  const std::size_t at = reader.position;
  if (!reader.commands_on) return false;
  if (at + 1 >= in.size() || in[at + 1] != kCommandBar) return false;
  const char c = in[at];
  return (c == kCommandMark && reader.at_line_start) || c == kStartOfHeader || c == kStartOfText;
}

// Steps over one line end (CR, LF or CR LF) at `at`; returns where the next line starts.
std::size_t skip_line_end(std::string_view in, std::size_t at) {
  if (in[at] == '\r' && at + 1 < in.size() && in[at + 1] == '\n') return at + 2;
  return at + 1;
}

// Steps over backslash-line-end pairs, which join the next line to the command line.
std::size_t skip_continuations(std::string_view in, std::size_t at) {
  while (at + 1 < in.size() && in[at] == kEscape && is_line_end(in[at + 1])) {
    at = skip_line_end(in, at + 1);
  }
  return at;
}

// Where the ANSI control sequences (ESC "[", parameters, intermediates, a final byte, or the
// protocol's own "!") that start at `at` end; `at` itself when none starts there.
std::size_t skip_control_sequences(std::string_view in, std::size_t at) {
  while (at + 1 < in.size() && in[at] == kEscapeByte && in[at + 1] == '[') {
    std::size_t end = at + 2;
    while (end < in.size() && in[end] >= '0' && in[end] <= '?') ++end;
    while (end < in.size() && in[end] >= ' ' && in[end] <= '/' && in[end] != kCommandMark) ++end;
    if (end >= in.size() || !(in[end] == kCommandMark || (in[end] >= '@' && in[end] <= '~'))) {
      return at;
    }
    at = end + 1;
  }
  return at;
}

void read_text_run(RipReader& reader, RipItem& item) {
  const std::string_view in = reader.input;
  const std::size_t start = reader.position;
  std::size_t at = start;
  // The terminal's ANSI reader takes the control sequences that open a line and leaves the line
  // open: a command line may start right after them ("ESC[35m!|*").
  if (reader.at_line_start && reader.commands_on) {
    const std::size_t after = skip_control_sequences(in, at);
    if (after > at && in.substr(after).starts_with(kRipLineStart)) {
      item.kind = RipItem::Kind::text;
      item.name.clear();
      item.parameters.clear();
      item.text = in.substr(start, after - start);
      reader.position = after;
      return;
    }
  }
  while (at < in.size()) {
    const char c = in[at];
    if (at > start && reader.commands_on && (c == kStartOfHeader || c == kStartOfText) &&
        at + 1 < in.size() && in[at + 1] == kCommandBar) {
      break;
    }
    if (is_line_end(c)) {
      at = skip_line_end(in, at);
      break;
    }
    ++at;
  }
  item.kind = RipItem::Kind::text;
  item.name.clear();
  item.parameters.clear();
  item.text = in.substr(start, at - start);
  reader.position = at;
  reader.at_line_start = is_line_end(in[at - 1]);
}

// Reads the command that starts after a '|' at `at`; false (with `at` moved on) when the bar is
// followed by no command character.
bool read_command(std::string_view in, std::size_t& at, RipItem& item) {
  item.kind = RipItem::Kind::command;
  item.name.clear();
  item.parameters.clear();
  item.text = {};
  at = skip_continuations(in, at);
  while (at < in.size() && item.name.size() < kRipMaxLevelDigits && in[at] >= '1' &&
         in[at] <= '9') {
    item.name.push_back(in[at]);
    at = skip_continuations(in, at + 1);
  }
  if (at >= in.size() || is_line_end(in[at]) || in[at] == kCommandBar) return false;
  item.name.push_back(in[at]);
  ++at;
  while (at < in.size()) {
    char c = in[at];
    if (is_line_end(c) || c == kCommandBar) break;
    if (c == kEscape && at + 1 < in.size()) {
      const char next = in[at + 1];
      if (is_line_end(next)) {
        at = skip_line_end(in, at + 1);
        continue;
      }
      if (next == kEscape || next == kCommandBar || next == kCommandMark) {
        c = next;
        ++at;
      }
    }
    if (item.parameters.size() < kRipMaxParameterBytes) item.parameters.push_back(c);
    ++at;
  }
  return true;
}

}  // namespace

bool read_rip_item(RipReader& reader, RipItem& item) {
  const std::string_view in = reader.input;
  while (reader.position < in.size()) {
    if (!reader.in_command_line) {
      if (opens_command_line(reader)) {
        reader.in_command_line = true;
        ++reader.position;
        continue;
      }
      read_text_run(reader, item);
      return true;
    }
    std::size_t& at = reader.position;
    if (is_line_end(in[at])) {
      at = skip_line_end(in, at);
      reader.in_command_line = false;
      reader.at_line_start = true;
      continue;
    }
    // Inside a command line every command starts at a bar; anything else before the first bar
    // cannot happen (the line opened on "!|"), and after a command the reader stops at a bar or
    // a line end.
    ++at;
    if (read_command(in, at, item)) return true;
  }
  return false;
}

int meganum_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

int RipParameters::number(int digits) {
  if (position >= text.size()) {
    complete = false;
    return 0;
  }
  int value = 0;
  for (int i = 0; i < digits && position < text.size(); ++i, ++position) {
    const int digit = meganum_digit(text[position]);
    value = value * 36 + (digit < 0 ? 0 : digit);
  }
  return value;
}

std::string_view RipParameters::rest() const {
  return position >= text.size() ? std::string_view{} : text.substr(position);
}

bool split_arguments(std::string_view parameters, const RipLayout& layout, RipArguments& out) {
  RipParameters p{parameters};
  const std::size_t fields = std::min(layout.widths.size(), kRipMaxFields);
  for (std::size_t i = 0; i < fields; ++i) out.number[i] = p.number(layout.widths[i] - '0');
  if (!p.complete) return false;
  out.point_count = 0;
  if (layout.points && fields > 0) {
    const int wanted = std::min(out.number[fields - 1], kRipMaxPoints);
    while (out.point_count < wanted && !p.at_end()) {
      const int x = p.number(2);
      const int y = p.number(2);
      if (!p.complete) break;
      const auto at = 2 * static_cast<std::size_t>(out.point_count);
      out.coordinates[at] = x;
      out.coordinates[at + 1] = y;
      ++out.point_count;
    }
  }
  out.text = p.rest();
  return true;
}

}  // namespace nuvik::preview
