/*
 * Turns the arguments into a StatsRequest, or into a usage error for the first problem found.
 * parse_command_line splits the line by the kOptions table; read_stats_command_line then checks
 * the values in a fixed order: window, count, format, tables, title, output and last the LOG
 * operand. The format is settled before tables and title because each of those goes with one
 * format only. The request keeps string_views, so the text they point at must outlive it.
 */
#include "stats/stats_options.h"

#include <array>

#include "platform/command_line.h"
#include "stats/stats_progress.h"

namespace nuvik::stats {
namespace {

constexpr std::string_view kNoLocal = "--no-local";
constexpr std::string_view kTop = "--top";
constexpr std::string_view kFormat = "--format";
constexpr std::string_view kTable = "--table";
constexpr std::string_view kTitle = "--title";
constexpr std::string_view kOutput = "--output";
// The flag tells whether the option takes a value; only --no-local stands alone. --help and
// --version have no rule here: the parser reports them in fields of their own. The array size must
// follow the list, since a size too large would leave empty rules at the end.
constexpr std::array<platform::OptionRule, 9> kOptions = {{
    {kFromOption, true},
    {kToOption, true},
    {kDaysOption, true},
    {kNoLocal, false},
    {kTop, true},
    {kFormat, true},
    {kTable, true},
    {kTitle, true},
    {kOutput, true},
}};
// A longer text is refused before any arithmetic, so the sum in parse_count stays at 9999 or less
// and cannot overflow.
constexpr std::size_t kMaxTopDigits = 4;  // kMaxTop has four

// The usage text and the messages name these limits in words.
static_assert(kMaxTop == 1000 && kDefaultTop == 10 && kMaxWindowDays == 36525);
static_assert(kProgressMinBytes == std::uint64_t{64} << 20);

constexpr std::string_view kUsage =
    "Usage: nuvik-stats [--from MM-DD-YY] [--to MM-DD-YY] [--days N] [--no-local]\n"
    "                   [--top N] [--format text|json|csv|html] [--table NAME]...\n"
    "                   [--title TEXT] [--output FILE] LOG\n"
    "\n"
    "Reports on a BBS callers log: logons per weekday (the counts the Day of Week\n"
    "Usage bulletin shows), per hour, weekday by hour, per node, per month, per\n"
    "connection speed, and the callers with the most logons. Reads LOG with the\n"
    "bulletins' own rules, writes to standard output or FILE, never touches a\n"
    "bulletin.\n"
    "\n"
    "  --from MM-DD-YY  only logons whose record date is on or after that day\n"
    "  --to MM-DD-YY    ... on or before that day (years 80-99 are 1980-1999,\n"
    "                   00-79 are 2000-2079); a record whose date is no real date\n"
    "                   is left out\n"
    "  --days N         only the last N days, up to the latest real record date in\n"
    "                   LOG (not today's clock, so a run can be repeated); LOG is\n"
    "                   read twice\n"
    "  --no-local       leave local logons out, as settings line 6 N does\n"
    "  --top N          how many callers the top list names (0 to 1000, default\n"
    "                   10); exact: a log of very many names is read again in parts\n"
    "                   (from a pipe it cannot be, and is marked as approximate)\n"
    "  --format F       text (default: tables with bars), json (one object), csv,\n"
    "                   or html (one web page that stands alone: charts and tables,\n"
    "                   no script, nothing loaded from elsewhere)\n"
    "  --table NAME     csv only, may be repeated: summary, weekday (default), hour,\n"
    "                   weekday_hour, node, month, speed or top\n"
    "  --title TEXT     html only: the board's name for the page heading (code page\n"
    "                   437, as the settings file's first line); without it the\n"
    "                   heading names the log\n"
    "  --output FILE    write the report to FILE instead of standard output: to a\n"
    "                   temporary file beside it, renamed over it once whole, so a\n"
    "                   web server never serves half a page; on a failure the old\n"
    "                   FILE stays\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "A field a logon line lacks (or that is not digits) counts under \"?\". On a log\n"
    "over 64 MiB a progress bar is shown on standard error when that is a terminal.\n"
    "Exit code 0 with a result, 1 when LOG cannot be opened or read or the output\n"
    "cannot be written, 2 for a usage error.\n";

// Builds a fresh request, so whatever the caller had already read into its own is dropped. The
// argument is the option the words are about, empty when there is none.
StatsRequest usage_error(std::string_view words, std::string_view argument = {}) {
  return platform::usage_error_request<StatsRequest>({words, argument});
}

// Takes plain digits only: no sign, no space. "0010" gives 10, but "00010" fails on its length
// alone. On a failure count may already hold a partial value ("12x" leaves 12), so it counts only
// when the result is true.
bool parse_count(std::string_view text, std::size_t& count) {
  if (text.empty() || text.size() > kMaxTopDigits) return false;
  count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // For "250" the count goes 2, 25, 250.
    count = count * 10 + static_cast<std::size_t>(c - '0');
  }
  // Four digits still allow 1001 to 9999, which are refused here.
  return count <= kMaxTop;
}

// Null means the option was not given, which differs from an empty value. The pointer leads into
// line and is good only as long as line lives.
const std::string_view* value_of(const platform::CommandLine& line, std::string_view name) {
  const platform::GivenOption* option = line.find(name);
  return option != nullptr ? &option->value : nullptr;
}

}  // namespace

std::string_view stats_usage() { return kUsage; }

StatsRequest read_stats_command_line(int argc, const char* const* argv) {
  const platform::CommandLine line = platform::parse_command_line(argc, argv, kOptions);
  StatsRequest request;
  // Tested before line.ok(), so a request for help is not lost to a problem elsewhere on the line.
  // With both flags set, help wins.
  if (line.help || line.version) {
    request.action = line.help ? StatsAction::help : StatsAction::version;
    return request;
  }
  if (!line.ok()) return platform::usage_error_request<StatsRequest>(platform::usage_problem(line));

  // The window options are read as a group; window.option names the one at fault for the message.
  const ParsedWindow window = read_window_options(line);
  if (window.problem != WindowProblem::none) {
    return usage_error(window_problem_text(window.problem), window.option);
  }
  request.window = window.request;
  request.exclude_local = line.find(kNoLocal) != nullptr;
  // Without --top the request keeps kDefaultTop; 0 is a valid count.
  if (const std::string_view* top = value_of(line, kTop)) {
    if (!parse_count(*top, request.top)) return usage_error("is not a count from 0 to 1000", kTop);
  }
  // The names match exactly, so "JSON" is refused. Without --format the request stays at text.
  if (const std::string_view* format = value_of(line, kFormat)) {
    if (*format == "text") {
      request.format = ReportFormat::text;
    } else if (*format == "json") {
      request.format = ReportFormat::json;
    } else if (*format == "csv") {
      request.format = ReportFormat::csv;
    } else if (*format == "html") {
      request.format = ReportFormat::html;
    } else {
      return usage_error("is not text, json, csv or html", kFormat);
    }
  }
  // Walks all the given options because find returns just one, while --table may be repeated.
  // Tables keep the order of the command line, and a name given twice is listed twice.
  for (std::size_t k = 0; k < line.option_count; ++k) {
    if (line.options[k].name != kTable) continue;
    const std::optional<CsvTable> table = csv_table_named(line.options[k].value);
    if (!table) return usage_error("is not a table name (see --help)", kTable);
    request.tables.push_back(*table);
  }
  // Checked after both options are read, so --table may stand before --format. With --table and no
  // --format at all the format is text, and this refuses it.
  if (!request.tables.empty() && request.format != ReportFormat::csv) {
    return usage_error("goes only with --format csv", kTable);
  }
  if (const std::string_view* title = value_of(line, kTitle)) {
    if (request.format != ReportFormat::html)
      return usage_error("goes only with --format html", kTitle);
    // An empty title in the request means that none was given, so an empty value cannot be passed
    // on as a title.
    if (title->empty()) return usage_error("is empty", kTitle);
    request.title = *title;
  }
  if (const std::string_view* output = value_of(line, kOutput)) {
    // An empty output_path stands for standard output; letting an empty value through would send
    // the report there without a word.
    if (output->empty()) return usage_error("names no file", kOutput);
    request.output_path = *output;
  }
  // From here on tables is filled exactly when the format is csv.
  if (request.format == ReportFormat::csv && request.tables.empty()) {
    request.tables.push_back(kDefaultCsvTable);
  }
  // Comes last, so a bad option value is reported before a missing LOG.
  if (!line.has_operand) return usage_error("no LOG given");
  request.log_path = line.operand;
  return request;
}

}  // namespace nuvik::stats
