/*
 * Sorts the arguments in one pass from left to right into operand, end mark and options, and
 * matches each option against the built-in rules and then the caller's. A problem does not stop
 * the pass: the first is kept and the rest is still read, so a later "--help" counts. The result
 * holds views, not copies, so the characters of argv and of the rule names must outlive it.
 */
#include "platform/command_line.h"

namespace nuvik::platform {
namespace {

constexpr std::string_view kOptionPrefix = "--";
constexpr std::string_view kEndOfOptions = "--";
// A lone "-" names standard input or output by custom: an operand or a value, never an option.
constexpr std::string_view kStandardStream = "-";
constexpr OptionRule kHelp{"--help", false};
constexpr OptionRule kVersion{"--version", false};

// The built-in rules go first, so a caller's rule named "--help" is never reached. The parser
// recognizes these two by the address returned here.
const OptionRule* find_rule(std::string_view name, std::span<const OptionRule> rules) {
  if (name == kHelp.name) return &kHelp;
  if (name == kVersion.name) return &kVersion;
  for (const OptionRule& rule : rules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

void note_problem(CommandLine& line, CommandLineProblem problem, std::string_view argument) {
  if (line.problem != CommandLineProblem::none) return;  // the first one is what the user sees
  line.problem = problem;
  line.problem_argument = argument;
}

}  // namespace

std::string_view problem_text(CommandLineProblem problem) {
  switch (problem) {
    case CommandLineProblem::none:
      return {};
    case CommandLineProblem::unknown_option:
      return "unknown option";
    case CommandLineProblem::missing_value:
      return "needs a value";
    case CommandLineProblem::unwanted_value:
      return "takes no value";
    case CommandLineProblem::too_many:
      return "too many options";
    case CommandLineProblem::single_dash:
      return "options start with two dashes";
  }
  return {};
}

UsageProblem usage_problem(const CommandLine& line) {
  return UsageProblem{problem_text(line.problem), line.problem_argument};
}

const GivenOption* CommandLine::find(std::string_view name) const {
  const GivenOption* found = nullptr;
  for (std::size_t k = 0; k < option_count; ++k) {
    // No early exit: after "--top=5 --top=9" the later entry, 9, is the one found.
    if (options[k].name == name) found = &options[k];
  }
  return found;
}

CommandLine parse_command_line(int argc, const char* const* argv,
                               std::span<const OptionRule> rules) {
  CommandLine line;
  bool options_ended = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    if (options_ended || !argument.starts_with('-') || argument == kStandardStream) {
      // The first operand is the one the program takes; any further ones are ignored.
      if (!line.has_operand) {
        line.has_operand = true;
        line.operand = argument;
      }
      continue;
    }
    // Tested after options_ended, so a second "--" is an operand.
    if (argument == kEndOfOptions) {
      options_ended = true;
      continue;
    }
    if (!argument.starts_with(kOptionPrefix)) {
      // "-h" is a guess at an option, not a file name: say how options are written. A path that
      // starts with a dash goes after "--".
      note_problem(line, CommandLineProblem::single_dash, argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    // Without "=", equals is npos and the name is the whole argument. Only the first "=" splits:
    // "--top=a=b" gives the value "a=b".
    const std::string_view name = argument.substr(0, equals);
    const OptionRule* rule = find_rule(name, rules);
    if (rule == nullptr) {
      note_problem(line, CommandLineProblem::unknown_option, name);
      continue;
    }
    GivenOption given{rule->name, {}};
    if (equals != std::string_view::npos) {
      // The option is still stored, and "--help=x" still sets help.
      if (!rule->takes_value) note_problem(line, CommandLineProblem::unwanted_value, name);
      given.value = argument.substr(equals + 1);
    } else if (rule->takes_value) {
      if (k + 1 >= argc) {
        note_problem(line, CommandLineProblem::missing_value, name);
        continue;
      }
      // Advancing k uses the argument up: in "--top --help", where "--top" takes a value, "--help"
      // is that value and sets no flag.
      given.value = argv[++k];
    }
    // Set before the capacity test, so "--help" counts even when the array is full.
    if (rule == &kHelp) line.help = true;
    if (rule == &kVersion) line.version = true;
    if (line.option_count == line.options.size()) {
      note_problem(line, CommandLineProblem::too_many, name);
      continue;
    }
    line.options[line.option_count++] = given;
  }
  return line;
}

}  // namespace nuvik::platform
