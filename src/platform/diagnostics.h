// Lines for people and for logs: text on standard output (help, version, reports) and one-line
// failure notes on standard error, where bytes from files or paths are shown as \xNN unless
// they are printable ASCII, so that no input can steer the terminal or log viewer showing them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace nuvik::platform {

inline constexpr std::size_t kMessageLineBytes = 4096;

// One line being put together; emit_to_standard_error sends it with its line end.
struct MessageLine {
  std::array<char, kMessageLineBytes> bytes{};
  std::size_t length = 0;
  bool cut = false;  // longer than the buffer: ends in "..."
};

// Our own words, as they stand.
void add_text(MessageLine& line, std::string_view text);
// Outside text (a path, an option, a file's bytes): printable ASCII as it stands, every other
// byte as \xNN.
void add_outside_text(MessageLine& line, std::string_view text);
// Writes the line and a line end to standard error in one write. False when it could not.
bool emit_to_standard_error(const MessageLine& line);
// The same on standard output (reports that a person or a script reads).
bool emit_to_standard_output(const MessageLine& line);
// A usage error, the one way every program of the suite says it:
// "<program>: <argument>: <problem> (see <program> --help)", the argument left out when empty.
void report_usage_error(std::string_view program, std::string_view argument,
                        std::string_view problem);

// The licence line that every program of the suite puts under its name and version (--version).
inline constexpr std::string_view kLicenceLine =
    "Copyright 2026 nuvik maintainers. MIT License: free to use, change and share, with no "
    "warranty.\n";

// True when standard error is a terminal (a person watching), false for a file, pipe or cron.
[[nodiscard]] bool standard_error_is_terminal();
// True when standard output is a terminal.
[[nodiscard]] bool standard_output_is_terminal();

// Writes all of `text` to standard output. False on any failure (a closed pipe, a full disk).
bool write_standard_output(std::string_view text);
// The same on standard error, as it stands (no line end added): a progress bar's raw bytes.
bool write_standard_error(std::string_view text);

}  // namespace nuvik::platform
