#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "preview/preview_run.h"

namespace {

using nuvik::preview::PreviewAction;
using nuvik::preview::PreviewOutput;
using nuvik::preview::PreviewRequest;
using nuvik::preview::read_preview_command_line;

struct CommandLineRow {
  std::vector<const char*> args;  // after the program name
  bool output_is_terminal;
  PreviewRequest expected;
};

PreviewRequest show(PreviewOutput output, std::string_view file, std::string_view picture = {},
                    bool verbose = false) {
  PreviewRequest request;
  request.action = PreviewAction::show;
  request.output = output;
  request.bulletin_path = file;
  request.picture_path = picture;
  request.verbose = verbose;
  return request;
}

PreviewRequest only(PreviewAction action) {
  PreviewRequest request;
  request.action = action;
  return request;
}

PreviewRequest usage(std::string_view problem, std::string_view argument = {}) {
  PreviewRequest request;
  request.action = PreviewAction::usage_error;
  request.problem = problem;
  request.problem_argument = argument;
  return request;
}

constexpr std::string_view kNotATerminal =
    "standard output is not a terminal: give --png OUT.png or --term";

TEST(PreviewCommandLine, ReadsTheSuitesWay) {
  const PreviewOutput png = PreviewOutput::png;
  const PreviewOutput term = PreviewOutput::terminal;
  const CommandLineRow rows[] = {
      {{"--png", "out.png", "dow.ans"}, false, show(png, "dow.ans", "out.png")},
      {{"--png=out.png", "dow.ans"}, false, show(png, "dow.ans", "out.png")},
      {{"--term", "--verbose", "dow.rip"}, false, show(term, "dow.rip", {}, true)},
      {{"--verbose", "--png", "a.png", "dow.asc"}, true, show(png, "dow.asc", "a.png", true)},
      {{"dow.ans"}, true, show(term, "dow.ans")},
      {{"--png", "a.png", "--png", "b.png", "x"}, false, show(png, "x", "b.png")},
      // A value may itself start with "--"; "--" ends the options; options may follow FILE, and
      // further operands are ignored.
      {{"--png", "--term", "x"}, false, show(png, "x", "--term")},
      {{"--term", "--", "--help"}, false, show(term, "--help")},
      {{"x", "--verbose", "--term", "y"}, false, show(term, "x", {}, true)},
      {{"--term", "x", "--frob", "--png"}, false, usage("unknown option", "--frob")},
      {{"--help"}, false, only(PreviewAction::help)},
      {{"--frob", "--help", "x"}, false, only(PreviewAction::help)},
      {{"--version", "--png"}, false, only(PreviewAction::version)},
      {{"--version", "--help"}, false, only(PreviewAction::help)},
      {{"--frob", "x"}, false, usage("unknown option", "--frob")},
      {{"--pngx", "a", "x"}, false, usage("unknown option", "--pngx")},
      {{"-t", "x"}, true, usage("options start with two dashes", "-t")},
      {{"--", "-t"}, true, show(term, "-t")},
      {{"--png"}, false, usage("needs a value", "--png")},
      {{"--png=", "x"}, false, usage("needs a file name", "--png")},
      {{"--term=yes", "x"}, false, usage("takes no value", "--term")},
      {{"--png", "a.png", "--term", "x"}, false, usage("--png and --term cannot be used together")},
      {{"--term"}, false, usage("no FILE given")},
      {{}, true, usage("no FILE given")},
      {{"dow.ans"}, false, usage(kNotATerminal)},
      {{"--verbose", "dow.ans"}, false, usage(kNotATerminal)},
  };
  for (const CommandLineRow& row : rows) {
    std::vector<const char*> argv = {"nuvik-preview"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    std::string shown;
    for (const char* arg : row.args) shown += std::string(arg) + " ";
    SCOPED_TRACE(shown + (row.output_is_terminal ? "(terminal)" : "(pipe)"));
    const PreviewRequest got = read_preview_command_line(static_cast<int>(argv.size()), argv.data(),
                                                         row.output_is_terminal);
    EXPECT_EQ(got.action, row.expected.action);
    EXPECT_EQ(got.problem, row.expected.problem);
    EXPECT_EQ(got.problem_argument, row.expected.problem_argument);
    EXPECT_TRUE(got == row.expected);
  }
}

TEST(PreviewCommandLine, UsageNamesEveryOption) {
  const std::string_view usage = nuvik::preview::preview_usage();
  EXPECT_TRUE(
      usage.starts_with("Usage: nuvik-preview [--png OUT.png | --term] [--verbose] FILE\n"));
  for (const std::string_view option : {"--png", "--term", "--verbose", "--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(usage.find("  " + std::string(option)), std::string_view::npos);
  }
}

}  // namespace
