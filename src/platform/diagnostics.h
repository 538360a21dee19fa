// Lines for people and for logs: text on standard output (help, version, reports) and one-line
// failure notes on standard error, where bytes from files or paths are shown as \xNN unless
// they are printable ASCII, so that no input can steer the terminal or log viewer showing them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace nuvik::platform {

inline constexpr std::size_t kErrorLineBytes = 4096;

// One line being put together; emit_error_line sends it with its line end.
struct ErrorLine {
  std::array<char, kErrorLineBytes> bytes{};
  std::size_t length = 0;
  bool cut = false;  // longer than the buffer: ends in "..."
};

// Our own words, as they stand.
void add_text(ErrorLine& line, std::string_view text);
// Outside text (a path, an option, a file's bytes): printable ASCII as it stands, every other
// byte as \xNN.
void add_outside_text(ErrorLine& line, std::string_view text);
// Writes the line and a line end to standard error in one write. False when it could not.
bool emit_error_line(const ErrorLine& line);

// True when standard error is a terminal (a person watching), false for a file, pipe or cron.
[[nodiscard]] bool standard_error_is_terminal();
// True when standard output is a terminal.
[[nodiscard]] bool standard_output_is_terminal();

// Writes all of `text` to standard output. False on any failure (a closed pipe, a full disk).
bool write_standard_output(std::string_view text);

}  // namespace nuvik::platform
