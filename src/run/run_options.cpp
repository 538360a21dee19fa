/*
 * Turns the command line into a single RunRequest, on whose action run_bulletins switches, and
 * holds the text printed for help. The shared parser first sorts the arguments by the option
 * table, then the window options are read from its result. A problem at either stage comes back as
 * a usage-error request, so the caller keeps control of reporting and of the exit code.
 */
#include "run/run_options.h"

#include "platform/command_line.h"

namespace nuvik {
namespace {

// Option names and the default settings file are spelled out by hand here, so a change to kOptions
// or to that default needs the same change in this text.
constexpr std::string_view kUsage =
    "Usage: nuvik [--check] [--days N | --from MM-DD-YY --to MM-DD-YY] [SETTINGS-FILE]\n"
    "\n"
    "Counts the logons per weekday in a BBS callers log and writes the \"Day of Week Usage\"\n"
    "bulletin as ANSI, plain and RIPscrip files.\n"
    "\n"
    "SETTINGS-FILE (default NUVIK.CFG in the current directory) has six lines: the BBS name,\n"
    "the callers log, the ANSI, plain and RIP bulletin files (NONE leaves one out) and a\n"
    "local-logon flag (N leaves local logons out of the count). NUVIK.COL in the current\n"
    "directory, when present, sets the colors and a header and footer line.\n"
    "\n"
    "Relative paths are taken from the current directory: run it from the BBS directory.\n"
    "Options may stand before or after SETTINGS-FILE; -- ends them (for a file whose name\n"
    "starts with a dash).\n"
    "\n"
    "Exit code 0 after a complete run, 1 when a file cannot be opened, read or written, the\n"
    "callers log is NONE, or the command line is wrong. A failure is shown on the console and,\n"
    "when standard error is not a terminal (cron, a service), written there as one line.\n"
    "\n"
    "  --check    read the settings and NUVIK.COL, say what a run would meet, change nothing;\n"
    "             exit 0 when a run would report nothing, 1 otherwise\n"
    "  --days N   count only the logons of the last N days, up to the latest real date of a\n"
    "             caller record in the log (not today's clock)\n"
    "  --from MM-DD-YY, --to MM-DD-YY\n"
    "             count only the logons whose record date falls on or after / on or before\n"
    "             that day (years 80-99 are 1980-1999, 00-79 are 2000-2079)\n"
    "             With a window the bulletins' title names the first and last record dates\n"
    "             inside it, and a record whose date is no real date is left out.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

constexpr std::string_view kCheckOption = "--check";
// The flag is true for options that take a value. Help and version need no entry: the parser
// reports them in fields of their own.
constexpr platform::OptionRule kOptions[] = {
    {kCheckOption, false}, {kDaysOption, true}, {kFromOption, true}, {kToOption, true}};

// Both parameters have the same type, so swapped arguments would still compile: the words come
// first, then the argument they concern.
RunRequest usage_error(std::string_view words, std::string_view argument) {
  return platform::usage_error_request<RunRequest>({words, argument});
}

}  // namespace

std::string_view run_usage() { return kUsage; }

RunRequest read_run_command_line(int argc, const char* const* argv) {
  const platform::CommandLine line = platform::parse_command_line(argc, argv, kOptions);
  RunRequest request;
  // Tested before line.ok(), so help or version is answered even if the parser also found a
  // problem; given both, help wins.
  if (line.help || line.version) {
    request.action = line.help ? RunAction::help : RunAction::version;
    return request;
  }
  if (!line.ok()) return platform::usage_error_request<RunRequest>(platform::usage_problem(line));
  const ParsedWindow window = read_window_options(line);
  if (window.problem != WindowProblem::none) {
    return usage_error(window_problem_text(window.problem), window.option);
  }
  request.window = window.request;
  // Without an operand the request keeps the settings path it was constructed with.
  if (line.has_operand) request.settings_path = line.operand;
  // Reached only with a valid window, so --check beside a bad --days value ends as a usage error,
  // not a check.
  if (line.find(kCheckOption) != nullptr) request.action = RunAction::check;
  return request;
}

}  // namespace nuvik
