/*
 * Runs a table of command lines through the preview's reader and compares each resulting request
 * with one built by the small helpers here. A helper sets only the fields its case is about and
 * leaves the others at their defaults, so the final comparison also catches a field that was set
 * without being asked for. A second test holds the usage text to the options it has to list.
 */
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
  PreviewRequest expected;
};

// The file comes before the picture, the reverse of their order on most command lines in the
// table; an empty picture means none was named.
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

// Takes the request by value and adds the folders to that copy, so it can wrap a call to show().
PreviewRequest with_folders(PreviewRequest request, std::string_view fonts,
                            std::string_view icons) {
  request.fonts_folder = fonts;
  request.icons_folder = icons;
  return request;
}

PreviewRequest only(PreviewAction action) {
  PreviewRequest request;
  request.action = action;
  return request;
}

PreviewRequest usage(std::string_view problem, std::string_view argument = {}) {
  return nuvik::platform::usage_error_request<PreviewRequest>({problem, argument});
}

TEST(PreviewCommandLine, ReadsTheSuitesWay) {
  const PreviewOutput png = PreviewOutput::png;
  const PreviewOutput term = PreviewOutput::terminal;
  // Neither option: the run looks at standard output once FILE has been read.
  const PreviewOutput implied = PreviewOutput::terminal_if_one;
  // The rows also fix which rule wins. The last of two --png values counts. Help beats version,
  // and both beat a usage error, even one met earlier, as in "--frob --help x". Among errors the
  // first is reported: "--term x --frob --png" names --frob, not the value missing after --png.
  // After "--" even --help is a file name.
  const CommandLineRow rows[] = {
      {{"--png", "out.png", "dow.ans"}, show(png, "dow.ans", "out.png")},
      {{"--png=out.png", "dow.ans"}, show(png, "dow.ans", "out.png")},
      {{"--term", "--verbose", "dow.rip"}, show(term, "dow.rip", {}, true)},
      {{"--verbose", "--png", "a.png", "dow.asc"}, show(png, "dow.asc", "a.png", true)},
      {{"dow.ans"}, show(implied, "dow.ans")},
      {{"--png", "a.png", "--png", "b.png", "x"}, show(png, "x", "b.png")},
      // A value may itself start with "--"; "--" ends the options; options may follow FILE, and
      // further operands are ignored.
      {{"--png", "--term", "x"}, show(png, "x", "--term")},
      {{"--term", "--", "--help"}, show(term, "--help")},
      {{"x", "--verbose", "--term", "y"}, show(term, "x", {}, true)},
      {{"--term", "x", "--frob", "--png"}, usage("unknown option", "--frob")},
      {{"--help"}, only(PreviewAction::help)},
      {{"--frob", "--help", "x"}, only(PreviewAction::help)},
      {{"--version", "--png"}, only(PreviewAction::version)},
      {{"--version", "--help"}, only(PreviewAction::help)},
      {{"--frob", "x"}, usage("unknown option", "--frob")},
      {{"--pngx", "a", "x"}, usage("unknown option", "--pngx")},
      {{"-t", "x"}, usage("options start with two dashes", "-t")},
      {{"--", "-t"}, show(implied, "-t")},
      {{"--png", "-", "x"}, show(png, "x", "-")},
      {{"--fonts", "F", "--icons=I", "--term", "x"}, with_folders(show(term, "x"), "F", "I")},
      {{"--fonts=", "x"}, usage("needs a folder", "--fonts")},
      {{"--icons="}, usage("needs a folder", "--icons")},
      {{"--png"}, usage("needs a value", "--png")},
      {{"--png=", "x"}, usage("needs a file name", "--png")},
      {{"--term=yes", "x"}, usage("takes no value", "--term")},
      {{"--png", "a.png", "--term", "x"}, usage("--png and --term cannot be used together")},
      {{"--term"}, usage("no FILE given")},
      {{}, usage("no FILE given")},
      {{"--verbose", "dow.ans"}, show(implied, "dow.ans", {}, true)},
  };
  for (const CommandLineRow& row : rows) {
    // The reader expects the program name in front, as main gets it. Unlike main's argv, this
    // array has no null pointer after its last entry, so the count is the only bound.
    std::vector<const char*> argv = {"nuvik-preview"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    std::string shown;
    for (const char* arg : row.args) shown += std::string(arg) + " ";
    SCOPED_TRACE(shown);
    const PreviewRequest got =
        read_preview_command_line(static_cast<int>(argv.size()), argv.data());
    // Action and usage are compared on their own first to show which part differs; the whole
    // comparison after them covers the remaining fields but reports only true or false.
    EXPECT_EQ(got.action, row.expected.action);
    EXPECT_EQ(got.usage, row.expected.usage);
    EXPECT_TRUE(got == row.expected);
  }
}

TEST(PreviewCommandLine, UsageNamesEveryOption) {
  const std::string_view usage = nuvik::preview::preview_usage();
  EXPECT_TRUE(usage.starts_with(
      "Usage: nuvik-preview [--png OUT.png | --term] [--fonts DIR] [--icons DIR]\n"
      "                     [--verbose] FILE\n"));
  // The two spaces in front matter: in the synopsis an option follows a bracket or a single space,
  // so only an entry of its own further down satisfies the search.
  for (const std::string_view option :
       {"--png", "--term", "--fonts", "--icons", "--verbose", "--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(usage.find("  " + std::string(option)), std::string_view::npos);
  }
}

}  // namespace
