// The command line that every program of the suite shares: an argument starting with "--" is an
// option wherever it stands (a value after a space or an "="), until "--" ends the options; the
// first other argument is the operand, and any further ones are ignored. Parsing only: no
// printing, no exit.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace nuvik::platform {

inline constexpr std::size_t kMaxOptions = 16;

// One option a program takes: its name, and whether a value comes with it.
struct OptionRule {
  std::string_view name;  // with its "--"
  bool takes_value = false;
};

enum class CommandLineProblem {
  none,
  unknown_option,
  missing_value,
  unwanted_value,
  too_many,
  single_dash,  // "-h": one dash before the options' time is up
};

// "unknown option", "needs a value", "takes no value", "too many options", "options start with
// two dashes"; empty for none.
[[nodiscard]] std::string_view problem_text(CommandLineProblem problem);

struct GivenOption {
  std::string_view name;  // as the program knows it, with its "--"
  std::string_view value;
};

struct CommandLine {
  std::array<GivenOption, kMaxOptions> options{};
  std::size_t option_count = 0;
  bool has_operand = false;
  std::string_view operand;
  bool help = false;     // "--help" was among the options
  bool version = false;  // "--version" was among the options
  // The first problem found, and the argument it was found in; "--help" and "--version" are
  // still looked for after it.
  CommandLineProblem problem = CommandLineProblem::none;
  std::string_view problem_argument;

  [[nodiscard]] bool ok() const { return problem == CommandLineProblem::none; }
  // The value of the last use of `name`, or nullptr when it was not given.
  [[nodiscard]] const GivenOption* find(std::string_view name) const;
};

// A command line that a program cannot run: our words, and the argument they are about (empty
// when none is), as report_usage_error says them. Every program's request holds one.
struct UsageProblem {
  std::string_view words;
  std::string_view argument;
  bool operator==(const UsageProblem&) const = default;
};

// The parser's first problem in those terms; no words when the line is ok.
[[nodiscard]] UsageProblem usage_problem(const CommandLine& line);

// A program's request that is a usage error and nothing else. `Request` has an `action`, whose
// enumeration has a `usage_error`, and a `usage`.
template <typename Request>
[[nodiscard]] Request usage_error_request(const UsageProblem& problem) {
  Request request;
  request.action = decltype(request.action)::usage_error;
  request.usage = problem;
  return request;
}

// Parses argv[1..argc) against `rules`; "--help" and "--version" are always known. An option is
// matched whole ("--top" is not "--topx"); a value goes after "=" or in the next argument, which
// may itself start with "--". A repeated option keeps every use, in order. An argument of one
// dash and more ("-h") is a problem before "--" and an operand after it; "-" alone is an operand.
CommandLine parse_command_line(int argc, const char* const* argv,
                               std::span<const OptionRule> rules);

}  // namespace nuvik::platform
