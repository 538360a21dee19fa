/*
 * Runs argument lists through parse_command_line with three fixed options and checks the operand,
 * the number of options and the problem that come back. parse() puts a program name in front,
 * because the arguments proper start behind argv[0], and passes pointers to the caller's strings.
 * The result goes on pointing into those strings, so a test that reads text from it keeps the
 * arguments in a variable.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nuvik::platform::CommandLine;
using nuvik::platform::CommandLineProblem;
using nuvik::platform::OptionRule;

// The flag says whether the option takes a value, which may be the next argument or follow an
// equals sign.
constexpr OptionRule kRules[] = {{"--check", false}, {"--days", true}, {"--to", true}};

// The parsed line points into the arguments, so they must outlive it, as argv does.
CommandLine parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"prog"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return nuvik::platform::parse_command_line(static_cast<int>(argv.size()), argv.data(), kRules);
}

struct Row {
  std::vector<std::string> args;
  CommandLineProblem problem;
  // For --check=yes this is --check alone, without the value.
  std::string problem_argument;
  bool has_operand;
  std::string operand;
  // An unknown option or one lacking its value isn't counted, but one with an unwanted value is,
  // so --check=yes gives 1.
  std::size_t options;
};

TEST(CommandLine, Table) {
  // In the row --days - --check the dash is the value of --days, so two options count and there is
  // no operand.
  const Row rows[] = {
      {{}, CommandLineProblem::none, "", false, "", 0},
      {{"CFG"}, CommandLineProblem::none, "", true, "CFG", 0},
      // Options count wherever they stand; the first other argument is the operand.
      {{"CFG", "--check", "more"}, CommandLineProblem::none, "", true, "CFG", 1},
      {{"CFG", "--days", "7"}, CommandLineProblem::none, "", true, "CFG", 1},
      {{"CFG", "--bogus"}, CommandLineProblem::unknown_option, "--bogus", true, "CFG", 0},
      {{"--check", "CFG"}, CommandLineProblem::none, "", true, "CFG", 1},
      {{"--days", "7", "CFG"}, CommandLineProblem::none, "", true, "CFG", 1},
      {{"--days=7"}, CommandLineProblem::none, "", false, "", 1},
      {{"--days"}, CommandLineProblem::missing_value, "--days", false, "", 0},
      {{"--check=yes"}, CommandLineProblem::unwanted_value, "--check", false, "", 1},
      {{"--bogus", "CFG"}, CommandLineProblem::unknown_option, "--bogus", true, "CFG", 0},
      {{"--checkx"}, CommandLineProblem::unknown_option, "--checkx", false, "", 0},
      {{"--", "--check"}, CommandLineProblem::none, "", true, "--check", 0},
      {{"--check", "--"}, CommandLineProblem::none, "", false, "", 1},
      {{"-h"}, CommandLineProblem::single_dash, "-h", false, "", 0},
      {{"CFG", "-x"}, CommandLineProblem::single_dash, "-x", true, "CFG", 0},
      {{"--", "-x"}, CommandLineProblem::none, "", true, "-x", 0},
      {{"-"}, CommandLineProblem::none, "", true, "-", 0},
      {{"--days", "-", "--check"}, CommandLineProblem::none, "", false, "", 2},
      {{""}, CommandLineProblem::none, "", true, "", 0},
      // A value may itself start with "--".
      {{"--to", "--check"}, CommandLineProblem::none, "", false, "", 1},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const std::string& a : row.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const CommandLine line = parse(row.args);  // row.args lives on
    EXPECT_EQ(line.problem, row.problem);
    EXPECT_EQ(line.problem_argument, row.problem_argument);
    EXPECT_EQ(line.has_operand, row.has_operand);
    EXPECT_EQ(line.operand, row.operand);
    EXPECT_EQ(line.option_count, row.options);
  }
}

TEST(CommandLine, HelpAndVersionStandWithAnything) {
  const std::vector<std::string> args = {"--bogus", "--help", "CFG"};
  const CommandLine bad = parse(args);
  EXPECT_TRUE(bad.help);
  EXPECT_EQ(bad.problem, CommandLineProblem::unknown_option);
  // The temporary strings last until the end of this statement, and just a bool is read from the
  // result, so no view outlives its text.
  EXPECT_TRUE(parse({"--version", "x", "y"}).version);
  EXPECT_TRUE(parse({"CFG", "--help"}).help);
  // After "--" nothing is an option any more.
  EXPECT_FALSE(parse({"--", "--help"}).help);
}

TEST(CommandLine, LastUseOfAnOptionWins) {
  const std::vector<std::string> args = {"--days", "3", "--days=9"};
  const CommandLine line = parse(args);
  // Ends the test on failure, because the next line dereferences the pointer.
  ASSERT_NE(line.find("--days"), nullptr);
  EXPECT_EQ(line.find("--days")->value, "9");
  // --to is a known option, but find gives null because the arguments don't use it.
  EXPECT_EQ(line.find("--to"), nullptr);
}

}  // namespace
