/*
 * Checks how a command line becomes a RunRequest. Each row's arguments are put behind a program
 * name and read once, then the action, the argument at fault and, for run and check, the settings
 * path and the window are compared.
 */
#include "run/run_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nuvik::RunAction;

// The defaults stand for no argument at fault and no date window, so a plain row stops after its
// path.
struct Row {
  std::vector<std::string> args;
  RunAction action;
  std::string settings_path;  // for run and check
  std::string problem_argument = {};
  bool windowed = false;
};

// What the run does with each command line; the words of each problem are the e2e tests'.
TEST(RunOptions, RequestOfEachCommandLine) {
  // Help wins over a bad option and over --version, even when it comes last. Two window options
  // together are an error that names no argument, and after -- an option is read as a path.
  const Row rows[] = {
      {{}, RunAction::run, "NUVIK.CFG"},
      {{"MY.CFG"}, RunAction::run, "MY.CFG"},
      {{"MY.CFG", "--check"}, RunAction::check, "MY.CFG"},
      {{"--check"}, RunAction::check, "NUVIK.CFG"},
      {{"--days", "7", "MY.CFG"}, RunAction::run, "MY.CFG", {}, true},
      {{"MY.CFG", "--from", "01-01-94"}, RunAction::run, "MY.CFG", {}, true},
      {{"--days", "0"}, RunAction::usage_error, "", "--days"},
      {{"--days", "7", "--from", "01-01-94"}, RunAction::usage_error, ""},
      {{"--bogus", "--help"}, RunAction::help, ""},
      {{"MY.CFG", "--version"}, RunAction::version, ""},
      {{"--version", "--help"}, RunAction::help, ""},
      {{"-h"}, RunAction::usage_error, "", "-h"},
      {{"--", "--check"}, RunAction::run, "--check"},
  };
  for (const Row& row : rows) {
    std::vector<const char*> argv = {"nuvik"};
    std::string shown;
    for (const std::string& arg : row.args) {
      // argv only points into the row's strings, which live as long as the table.
      argv.push_back(arg.c_str());
      shown += "[" + arg + "]";
    }
    SCOPED_TRACE(shown);
    const nuvik::RunRequest request =
        nuvik::read_run_command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(request.action, row.action);
    // Compared for every action: --bogus followed by --help must leave no argument behind.
    EXPECT_EQ(request.usage.argument, row.problem_argument);
    // For the other actions the row's path and window are only fillers, so they are not compared.
    if (row.action == RunAction::run || row.action == RunAction::check) {
      EXPECT_EQ(request.settings_path, row.settings_path);
      EXPECT_EQ(request.window.active(), row.windowed);
    }
  }
}

}  // namespace
