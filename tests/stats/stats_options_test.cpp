/*
 * Checks how a nuvik-stats command line becomes a request. One test runs a table of argument lists
 * and compares the chosen action and the argument blamed for an error; the other reads a few
 * accepted command lines and compares the resulting values, defaults included. The cases share no
 * state: each builds its own argument array and passes it once to read_stats_command_line.
 */
#include "stats/stats_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nuvik::stats::ReportFormat;
using nuvik::stats::StatsAction;

struct OptionCase {
  std::vector<const char*> args;  // after the program name
  StatsAction action;
  // Stays empty for accepted command lines and for errors that no single argument carries, such as
  // a missing log or a --from later than --to.
  std::string_view problem_argument = {};
};

// Help and version win over errors that stand before them: --bogus --help asks for help, while
// --bogus LOG is an error. Dates must exist in the calendar, so 02-30-00 is refused. An option
// that does not suit the chosen format, such as --title without html, is blamed by its own name.
const OptionCase kCases[] = {
    {{"LOG"}, StatsAction::run},
    {{"--help"}, StatsAction::help},
    {{"--bogus", "--help"}, StatsAction::help},
    {{"--top", "x", "--version", "LOG"}, StatsAction::version},
    {{}, StatsAction::usage_error},
    {{"--bogus", "LOG"}, StatsAction::usage_error, "--bogus"},
    {{"--from", "13-45-99", "LOG"}, StatsAction::usage_error, "--from"},
    {{"--to=02-30-00", "LOG"}, StatsAction::usage_error, "--to"},
    {{"--days", "0", "LOG"}, StatsAction::usage_error, "--days"},
    {{"--days", "7", "--from", "01-01-00", "LOG"}, StatsAction::usage_error},
    {{"--from", "01-02-00", "--to", "01-01-00", "LOG"}, StatsAction::usage_error},
    {{"--top", "1001", "LOG"}, StatsAction::usage_error, "--top"},
    {{"--top", "-1", "LOG"}, StatsAction::usage_error, "--top"},
    {{"--top", "", "LOG"}, StatsAction::usage_error, "--top"},
    {{"--format", "xml", "LOG"}, StatsAction::usage_error, "--format"},
    {{"--table", "top", "LOG"}, StatsAction::usage_error, "--table"},
    {{"--format", "csv", "--table", "tops", "LOG"}, StatsAction::usage_error, "--table"},
    {{"--no-local=yes", "LOG"}, StatsAction::usage_error, "--no-local"},
    {{"--title", "BBS", "LOG"}, StatsAction::usage_error, "--title"},
    {{"--format", "html", "--title", "", "LOG"}, StatsAction::usage_error, "--title"},
    {{"--format", "html", "--table", "top", "LOG"}, StatsAction::usage_error, "--table"},
    {{"--output", "", "LOG"}, StatsAction::usage_error, "--output"},
    {{"--top"}, StatsAction::usage_error, "--top"},
    {{"--", "--help"}, StatsAction::run},  // a log named --help
};

TEST(StatsOptions, Actions) {
  for (const OptionCase& row : kCases) {
    std::vector<const char*> argv = {"nuvik-stats"};
    std::string shown;
    for (const char* arg : row.args) {
      argv.push_back(arg);
      shown += std::string(arg) + " ";
    }
    SCOPED_TRACE(shown);
    const auto request =
        nuvik::stats::read_stats_command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(request.action, row.action);
    // Compared in every row, so an accepted command line must leave the argument empty too.
    EXPECT_EQ(request.usage.argument, row.problem_argument);
    if (row.action == StatsAction::usage_error) {
      EXPECT_FALSE(request.usage.words.empty());
    }
  }
}

TEST(StatsOptions, Values) {
  // Mixes both ways of giving a value, --top=3 and --format csv, and repeats --table, whose values
  // collect in the order given. The second operand changes neither the action nor the log path.
  const char* argv[] = {"nuvik-stats", "--no-local", "--top=3",  "--format",    "csv",
                        "--table",     "top",        "--table",  "summary",     "--from",
                        "12-31-99",    "--to",       "01-01-00", "CALLERS.LOG", "ignored"};
  const auto request =
      nuvik::stats::read_stats_command_line(static_cast<int>(std::size(argv)), argv);
  ASSERT_EQ(request.action, StatsAction::run);
  EXPECT_TRUE(request.exclude_local);
  EXPECT_EQ(request.top, 3u);
  EXPECT_EQ(request.format, ReportFormat::csv);
  const std::vector<nuvik::stats::CsvTable> tables = {nuvik::stats::CsvTable::top,
                                                      nuvik::stats::CsvTable::summary};
  EXPECT_EQ(request.tables, tables);
  // The window spans the turn of the century: it is accepted only because year 00 counts as later
  // than 99.
  EXPECT_EQ(request.window.from_day, nuvik::day_of_date_text("12-31-99"));
  EXPECT_EQ(request.window.to_day, nuvik::day_of_date_text("01-01-00"));
  EXPECT_EQ(request.log_path, "CALLERS.LOG");

  // CSV without --table gets exactly one table, the default.
  const char* plain[] = {"nuvik-stats", "--format=csv", "LOG"};
  const auto csv = nuvik::stats::read_stats_command_line(3, plain);
  ASSERT_EQ(csv.tables.size(), 1u);
  EXPECT_EQ(csv.tables[0], nuvik::stats::kDefaultCsvTable);
  const char* page[] = {"nuvik-stats", "--format", "html",   "--title",
                        "My BBS",      "--output", "x.html", "LOG"};
  const auto html = nuvik::stats::read_stats_command_line(8, page);
  ASSERT_EQ(html.action, StatsAction::run);
  EXPECT_EQ(html.format, ReportFormat::html);
  EXPECT_EQ(html.title, "My BBS");
  EXPECT_EQ(html.output_path, "x.html");
  EXPECT_TRUE(html.tables.empty());
  const char* defaults[] = {"nuvik-stats", "LOG"};
  const auto text = nuvik::stats::read_stats_command_line(2, defaults);
  EXPECT_EQ(text.format, ReportFormat::text);
  EXPECT_EQ(text.top, nuvik::stats::kDefaultTop);
  EXPECT_FALSE(text.window.active());
  EXPECT_FALSE(text.exclude_local);
  EXPECT_EQ(text.title, "");
  EXPECT_EQ(text.output_path, "");
}

}  // namespace
