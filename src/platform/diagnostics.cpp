// The diagnostics: straight writes on descriptors 1 and 2 (standard output and error on every
// system), so nothing is buffered behind the process's back and a failed write is seen. Whether
// one of them is a terminal is the system's to say (diagnostics_posix.cpp, diagnostics_win32.cpp).
#include <algorithm>
#include <cerrno>

#include "platform/diagnostics.h"
#include "platform/write_fully.h"

namespace nuvik::platform {
namespace {

constexpr std::string_view kCutMark = "...";
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

bool write_all(int fd, std::string_view text) { return write_fully(fd, text) == 0; }

void add_byte(MessageLine& line, char c) {
  // Room is kept for the cut mark, so a cut line still says that it was cut.
  if (line.length + kCutMark.size() >= line.bytes.size()) {
    line.cut = true;
    return;
  }
  line.bytes[line.length++] = c;
}

}  // namespace

void add_text(MessageLine& line, std::string_view text) {
  for (const char c : text) add_byte(line, c);
}

void add_outside_text(MessageLine& line, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      add_byte(line, c);
      continue;
    }
    // All four bytes or none: half an escape would read as a different byte.
    if (line.length + 4 + kCutMark.size() >= line.bytes.size()) {
      line.cut = true;
      return;
    }
    add_byte(line, '\\');
    add_byte(line, 'x');
    add_byte(line, kHex[byte >> 4]);
    add_byte(line, kHex[byte & 0xF]);
  }
}

namespace {

bool emit_line(int fd, const MessageLine& line) {
  std::array<char, kMessageLineBytes + 1> out{};
  std::size_t used = line.length;
  std::copy_n(line.bytes.begin(), used, out.begin());
  if (line.cut) {
    std::copy(kCutMark.begin(), kCutMark.end(), out.begin() + static_cast<std::ptrdiff_t>(used));
    used += kCutMark.size();
  }
  out[used++] = '\n';
  return write_all(fd, {out.data(), used});
}

}  // namespace

bool emit_to_standard_error(const MessageLine& line) { return emit_line(kStandardError, line); }

bool emit_to_standard_output(const MessageLine& line) { return emit_line(kStandardOutput, line); }

void report_usage_error(std::string_view program, std::string_view argument,
                        std::string_view problem) {
  MessageLine line;
  add_text(line, program);
  add_text(line, ": ");
  if (!argument.empty()) {
    add_outside_text(line, argument);
    add_text(line, ": ");
  }
  add_text(line, problem);
  add_text(line, " (see ");
  add_text(line, program);
  add_text(line, " --help)");
  (void)emit_to_standard_error(line);
}

bool write_standard_output(std::string_view text) { return write_all(kStandardOutput, text); }

bool write_standard_error(std::string_view text) { return write_all(kStandardError, text); }

}  // namespace nuvik::platform
