/*
 * Checks the scene of RIP commands in a bulletin and returns the first problem as text, or an
 * empty string when there is none. The scene is cut out of the file, split into lines at CR LF,
 * and each line is split into commands at its unescaped "|" signs. Each command is then held
 * against a table of names and parameter widths. A problem goes straight back up through the
 * callers, which add the command and the scene line it was found in.
 */
#include "e2e/rip_structure.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSceneStart = "!|1K|*";
constexpr std::string_view kSceneEnd = "|#|#|#";
constexpr std::size_t kSceneLines = 14;  // lines A to E, seven days, F and G

struct Command {
  std::string_view name;
  std::vector<int> widths;  // numeric parameters, in base-36 digits
  bool text;                // a free text parameter follows them
};

// The size must match the rows: a missing row would leave an entry with an empty name, which every
// body starts with.
const std::array<Command, 14> kCommands = {{
    {"1K", {}, false},
    {"*", {}, false},
    {"w", {2, 2, 2, 2, 1, 1}, false},
    {"W", {2}, false},
    {"=", {2, 4, 2}, false},
    {"S", {2, 2}, false},
    {"B", {2, 2, 2, 2}, false},
    {"c", {2}, false},
    {"L", {2, 2, 2, 2}, false},
    {"Y", {2, 2, 2, 2}, false},
    {"@", {2, 2}, true},
    {"1B", {2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 6}, false},
    {"1U", {2, 2, 2, 2, 2, 1, 1}, true},
    {"#", {}, false},
}};

bool is_base36_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }
bool is_escapable(char c) { return c == '\\' || c == '|' || c == '!'; }

// Empty when the text parameter keeps to the escapes, else what is wrong with it.
std::string text_problem(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (i + 1 == text.size() || !is_escapable(text[i + 1])) return "a lone backslash";
      // Skips the escaped character, so the "!" of "\!" is not taken for a bare one.
      ++i;
    } else if (text[i] == '!') {
      return "an unescaped \"!\"";
    }
  }
  return {};
}

std::string command_problem(std::string_view body) {
  const Command* command = nullptr;
  for (const Command& known : kCommands) {
    // The longest matching name wins, so the order of the table does not matter.
    if (body.starts_with(known.name) &&
        (command == nullptr || known.name.size() > command->name.size())) {
      command = &known;
    }
  }
  if (command == nullptr) return "an unknown command";
  const std::string_view rest = body.substr(command->name.size());
  const auto digits =
      static_cast<std::size_t>(std::accumulate(command->widths.begin(), command->widths.end(), 0));
  // Only the sum of the widths counts: "1B" needs exactly 36 digits, "1U" at least 12 with its
  // text after them.
  if (rest.size() < digits || (!command->text && rest.size() != digits)) {
    return "parameters of the wrong width";
  }
  for (std::size_t i = 0; i < digits; ++i) {
    if (!is_base36_digit(rest[i])) return "a parameter that is not base 36";
  }
  if (!command->text) return {};
  const std::string_view text = rest.substr(digits);
  if (std::string problem = text_problem(text); !problem.empty()) return problem;
  if (command->name == "1U") {
    // Icon, label and host command, separated by "<>".
    const auto first = text.find("<>");
    // The second search starts behind the first "<>"; empty fields and further separators pass.
    if (first == std::string_view::npos || text.find("<>", first + 2) == std::string_view::npos) {
      return "a button text without its two \"<>\"";
    }
  }
  return {};
}

std::string line_problem(std::string_view line) {
  // The caller has split at CR LF, so this finds a CR or LF standing alone.
  if (line.find_first_of("\r\n") != std::string_view::npos) return "a CR or LF inside the line";
  if (!line.starts_with("!|")) return "a line that does not start with \"!|\"";
  std::size_t at = 1;
  while (at < line.size()) {
    // line[at] is the "|" that opens a command; it runs to the next unescaped "|".
    std::size_t end = at + 1;
    while (end < line.size() && line[end] != '|') end += line[end] == '\\' ? 2 : 1;
    // A backslash at the very end steps one past the line.
    end = std::min(end, line.size());
    const std::string_view body = line.substr(at + 1, end - at - 1);
    if (std::string problem = command_problem(body); !problem.empty()) {
      return problem + " in \"|" + std::string(body) + "\"";
    }
    at = end;
  }
  return {};
}

}  // namespace

std::string rip_structure_problem(std::string_view file) {
  // Matching the CR LF as well keeps a mark in mid-line from counting as the start.
  std::size_t start =
      file.starts_with(kSceneStart) ? 0 : file.find("\r\n" + std::string(kSceneStart));
  if (start == std::string_view::npos) return "no line starts with \"!|1K|*\"";
  if (start != 0) start += kCrLf.size();
  const auto end_mark = file.find(std::string(kSceneEnd) + std::string(kCrLf), start);
  if (end_mark == std::string_view::npos) return "no line ends with \"|#|#|#\" and CR LF";
  // Leaves out the final CR LF, which would otherwise add an empty last line to the count.
  std::string_view scene = file.substr(start, end_mark + kSceneEnd.size() - start);
  std::size_t count = 0;
  while (true) {
    const auto cut = scene.find(kCrLf);
    const std::string_view line = scene.substr(0, cut);
    ++count;
    if (std::string problem = line_problem(line); !problem.empty()) {
      return "scene line " + std::to_string(count) + ": " + problem;
    }
    if (cut == std::string_view::npos) break;
    scene.remove_prefix(cut + kCrLf.size());
  }
  if (count != kSceneLines) return "a scene of " + std::to_string(count) + " lines";
  return {};
}

}  // namespace e2e
