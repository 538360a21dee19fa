// RIP command reader: splits received bytes into commands (escapes resolved, continued lines
// joined) and text for the text window, and a command's parameters into the fields its layout
// names. It never draws and never looks at what a command means.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace nuvik::preview {

// A command line may hold parameters of any length; a longer one is cut here, which no command
// of the protocol comes near (the longest, a polygon of kRipMaxPoints, needs 2050 bytes).
inline constexpr std::size_t kRipMaxParameterBytes = 8192;
// Fixed fields in one command's layout: the palette command has the most, sixteen.
inline constexpr std::size_t kRipMaxFields = 16;
// A point list takes at most this many points; the rest of a longer one is not read.
inline constexpr int kRipMaxPoints = 512;
// Level digits before the command character ("!|123456789x" is the deepest level there is).
inline constexpr std::size_t kRipMaxLevelDigits = 9;

struct RipItem {
  enum class Kind { command, text };
  Kind kind = Kind::text;
  // A command: its level digits and command character ("L", "1U", "15L"), and its parameters
  // with the escapes \\ \| \! resolved and continued lines joined.
  std::string name;
  std::string parameters;
  // Text: bytes outside command lines, as they arrived (a run ends after a line end
  // or before a RIP command that starts in mid-line, so a run never holds a command).
  std::string_view text;

  bool operator==(const RipItem&) const = default;
};

// Where the reader stands in the received bytes. Start with `input` set and the rest default:
// the first byte counts as the start of a line.
struct RipReader {
  std::string_view input;
  std::size_t position = 0;
  bool at_line_start = true;
  bool in_command_line = false;
  // Off: nothing opens a command line, all bytes are text (the terminal's RIP switch).
  bool commands_on = true;
};

// Reads the next command or text run into `item`; false at the end of the input. Any bytes give
// items: a "!|" (or Ctrl-A/Ctrl-B and "|" anywhere) opens a command line that the next line end
// closes (the line end itself belongs to the command line and is never text), a "|" followed by
// nothing is no command, a backslash before a line end continues the line, and a backslash before
// any other byte than \ | ! stays a backslash. Each call takes time linear in the bytes it reads.
bool read_rip_item(RipReader& reader, RipItem& item);

// The value of one base-36 digit ('0'-'9', 'A'-'Z', 'a'-'z'), or -1 for any other byte.
int meganum_digit(char c);

// Reads the numeric parameters of one command, front to back. Each field has a fixed number of
// digits; the last field of a command may be shorter (the protocol allows "!|cA"), so a field
// that finds fewer digits takes what is left, and one that finds none marks the command
// incomplete. A byte that is no digit counts as 0.
struct RipParameters {
  std::string_view text;
  std::size_t position = 0;
  bool complete = true;

  // The next field of `digits` digits (1 to 4), or 0 when none is left (and `complete` turns
  // false).
  int number(int digits);
  // Whatever follows the fields read so far (the text parameter of a command).
  [[nodiscard]] std::string_view rest() const;
  [[nodiscard]] bool at_end() const { return position >= text.size(); }
};

// How a command's parameters are laid out: fixed fields of base-36 digits, then whatever is
// left as its text; or, for the polygons, a list of points after the fields.
struct RipLayout {
  // One digit a field, its width in digits (1 to 4): "2222" is four two-digit numbers.
  std::string_view widths;
  // The last field counts the points that follow, each an x and a y of two digits.
  bool points = false;
};

// One command's parameters split by its layout.
struct RipArguments {
  std::array<int, kRipMaxFields> number{};
  // The points' coordinates, x then y, and how many points were read.
  std::array<int, 2 * static_cast<std::size_t>(kRipMaxPoints)> coordinates{};
  int point_count = 0;
  // What follows the fixed fields (and the points): the text parameter, or nothing.
  std::string_view text;
};

// Splits `parameters` into `out` by `layout`. False when a fixed field is missing (the command
// is not run then), as RipParameters counts fields. A point list ends at its count, at
// kRipMaxPoints or at the first point whose x or y is missing, whichever comes first.
bool split_arguments(std::string_view parameters, const RipLayout& layout, RipArguments& out);

}  // namespace nuvik::preview
