// Runs of the real nuvik-stats: exit codes and the one line on standard error, its JSON
// against the bulletins that nuvik wrote for every conformance run and golden case (with and
// without a date window), no file ever touched, a failed write into a closed pipe, an exact top
// list on a log of too many names, and the progress bar on a terminal.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>

#include "../../tools/callers_log_gen.h"
#include "e2e/bulletin_reading.h"
#include "e2e/case_runs.h"
#include "e2e/screen_checks.h"
#include "e2e/terminal.h"
#include "stats/json_reader.h"

namespace e2e {
namespace {

const fs::path kStatsBinary = NUVIK_STATS_BINARY;
constexpr std::string_view kUsageHint = " (see nuvik-stats --help)\n";

RunResult run_stats(const fs::path& cwd, const std::vector<std::string>& args) {
  return run_detached(cwd, args, {}, kStatsBinary);
}

json_reader::Value json_of(const RunResult& run) {
  std::string error;
  json_reader::Value value = json_reader::read_json(run.out, error);
  EXPECT_EQ(error, "") << run.out;
  return value;
}

// A log text as its JSON string decodes: well-formed UTF-8 as it stands, any other byte as the
// code point of its value.
std::string as_json_decodes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// A log cut short while it is scanned (a rotation by copytruncate, a BBS that starts it afresh)
// gives no report: what was read is no longer the log. In one pass and in segments alike.
TEST(StatsProgram, LogCutShortDuringTheScanFails) {
  const std::string records = read_file(sample_log("case0124"));
  std::string log = records;
  for (int copy = 1; copy < 4; ++copy) log += records.substr(records.find('\n') + 1);
  for (const char* segment_bytes : {"", "65536"}) {
    SCOPED_TRACE(std::string("segments of ") + segment_bytes);
    TempDir dir("stats-cut");
    write_file(dir.path / kLogName, log);
    std::map<std::string, std::string> env = {{"NUVIK_FAULT", "cut:CALLERS.LOG:3"}};
    if (*segment_bytes != '\0') env["NUVIK_SEGMENT_BYTES"] = segment_bytes;
    const RunResult run = run_detached(dir.path, {"--format", "json", std::string(kLogName)}, env,
                                       NUVIK_STATS_FAULTS_BINARY);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "nuvik-stats: cannot read CALLERS.LOG: the callers log was cut short during the "
              "scan\n");
  }
}

TEST(StatsProgram, ExitCodesAndErrorLines) {
  TempDir dir("stats-errors");
  fs::create_directory(dir.path / "DIR");
  write_file(dir.path / "EMPTY.LOG", "");
  fs::copy_file(sample_log("case0000"), dir.path / kLogName);
  const CommandCase cases[] = {
      {"a missing log",
       {"NOPE.LOG"},
       1,
       "",
       "nuvik-stats: cannot open NOPE.LOG: No such file or directory\n"},
      {"a directory", {"DIR"}, 1, "", "nuvik-stats: cannot open DIR: Is a directory\n"},
      {"path bytes as \\xNN",
       {"\x1b[2J"},
       1,
       "",
       "nuvik-stats: cannot open \\x1B[2J: No such file or directory\n"},
      {"--days needs a file",
       {"--days", "7", "/dev/null"},
       1,
       "",
       "nuvik-stats: cannot read /dev/null: --days reads the log twice: it must be a regular "
       "file\n"},
      {"an unknown option",
       {"--bogus", kLogName.data()},
       2,
       "",
       "nuvik-stats: --bogus: unknown option" + std::string(kUsageHint)},
      {"a date that is no date",
       {"--from", "13-45-99", kLogName.data()},
       2,
       "",
       "nuvik-stats: --from: is not a real date written MM-DD-YY (1980 to 2079)" +
           std::string(kUsageHint)},
      {"a bad count",
       {"--top", "many", kLogName.data()},
       2,
       "",
       "nuvik-stats: --top: is not a count from 0 to 1000" + std::string(kUsageHint)},
      {"a bad format",
       {"--format=xml", kLogName.data()},
       2,
       "",
       "nuvik-stats: --format: is not text, json, csv or html" + std::string(kUsageHint)},
      {"a title for a report without a heading",
       {"--title", "BBS", kLogName.data()},
       2,
       "",
       "nuvik-stats: --title: goes only with --format html" + std::string(kUsageHint)},
      {"an output of no name",
       {"--output=", kLogName.data()},
       2,
       "",
       "nuvik-stats: --output: names no file" + std::string(kUsageHint)},
      {"no log", {"--top", "3"}, 2, "", "nuvik-stats: no LOG given" + std::string(kUsageHint)},
      {"--help stands with anything", {"--bogus", "--help"}, 0, "Usage: nuvik-stats", ""},
      {"--version", {"--version", kLogName.data()}, 0, "nuvik-stats 2.00\n", ""},
      {"an empty log", {"--format", "json", "EMPTY.LOG"}, 0, "{\n  \"format\": 1,", ""},
      {"a device", {"--format", "csv", "/dev/null"}, 0, "weekday,logons\r\nSunday,0\r\n", ""},
      {"options anywhere", {kLogName.data(), "--top", "1"}, 0, "Callers log   CALLERS.LOG\n", ""},
      {"an unknown option after the log",
       {kLogName.data(), "--bogus"},
       2,
       "",
       "nuvik-stats: --bogus: unknown option" + std::string(kUsageHint)},
      {"further operands are ignored",
       {kLogName.data(), "OTHER.LOG"},
       0,
       "Callers log   CALLERS.LOG\n",
       ""},
      {"a single dash is no option",
       {"-h"},
       2,
       "",
       "nuvik-stats: -h: options start with two dashes" + std::string(kUsageHint)},
  };
  for (const CommandCase& row : cases) {
    SCOPED_TRACE(row.name);
    expect_command_case(run_stats(dir.path, row.args), row);
  }
}

// Runs nuvik-stats with standard output a pipe whose reader has already gone, standard error
// into a file of `dir`: every write to standard output then fails with EPIPE.
RunResult run_into_closed_pipe(const fs::path& dir, const std::vector<std::string>& args) {
  int out_pipe[2];
  if (::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  ::close(out_pipe[0]);
  const fs::path err_path = dir / "stderr";
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_in = ::open("/dev/null", O_RDONLY);
    if (err < 0 || null_in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(null_in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err, 2);
    std::vector<std::string> words = program_words(kStatsBinary, args);
    exec_words(words);
  }
  ::close(out_pipe[1]);
  RunResult result;
  result.exit_code = wait_for_exit(child);
  result.err = read_file(err_path);
  return result;
}

// Whatever it was asked to write, a run into a pipe nobody reads says so and exits 1: the help
// and the version too, never a silent death by SIGPIPE.
TEST(StatsProgram, ClosedPipeOnStandardOutput) {
  TempDir dir("stats-closed-pipe");
  fs::copy_file(sample_log("case0000"), dir.path / kLogName);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {kLogName.data()}, {"--format", "json", kLogName.data()}}) {
    SCOPED_TRACE(args.front());
    const RunResult run = run_into_closed_pipe(dir.path, args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "nuvik-stats: cannot write to standard output\n");
  }
}

// Any bytes at all give a result.
TEST(StatsProgram, GarbageGivesAResult) {
  TempDir dir("stats-garbage");
  std::string garbage;
  // Every byte but Ctrl-Z, which would end the log there.
  for (int k = 0; k < 20000; ++k) {
    const auto byte = static_cast<char>((k * 7919) % 256);
    if (byte != '\x1a') garbage += byte;
  }
  garbage += "\nCALLER #\n called at  using Node \x1a after the end";
  write_file(dir.path / "G.LOG", garbage);
  for (const char* format : {"text", "json", "csv"}) {
    SCOPED_TRACE(format);
    const RunResult run = run_stats(dir.path, {"--format", format, "G.LOG"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(run.out.empty());
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(json_of(run_stats(dir.path, {"--format", "json", "G.LOG"})).at("total").integer(), 1);
}

struct BulletinCase {
  fs::path folder;
  fs::path settings;  // in input/
  std::string log;
  std::string plain;  // relative to the run's directory
  bool exclude_local = false;
};

std::vector<BulletinCase> bulletin_cases() {
  std::vector<BulletinCase> cases;
  for (const char* root : {"conformance", "golden"}) {
    for (const fs::path& folder : case_folders(kSourceDir / "tests" / root)) {
      if (std::stoi(read_file(folder / "expected" / "exit-code")) != 0) continue;
      BulletinCase one;
      one.folder = folder;
      std::vector<std::string> args;
      if (fs::exists(folder / "input" / "argv.json")) {
        args = parse_argument_list(read_file(folder / "input" / "argv.json"));
      }
      one.settings = args.empty() ? "NUVIK.CFG" : args.front();
      const std::string settings = read_file(folder / "input" / one.settings);
      one.log = settings_line(settings, 2);
      one.plain = settings_line(settings, 4);
      const std::string flag = settings_line(settings, 6);
      one.exclude_local = !flag.empty() && (flag[0] == 'N' || flag[0] == 'n');
      cases.push_back(one);
    }
  }
  return cases;
}

void expect_json_shows_bulletin(const json_reader::Value& json, const BulletinTitles& titles) {
  ASSERT_TRUE(titles.found);
  EXPECT_EQ(json.at("total").integer(), titles.total);
  // The bulletin pads a short date with blanks to its 8 columns; the report gives it as it is.
  const auto padded = [](std::string date) {
    if (date.size() < 8) date.append(8 - date.size(), ' ');
    return date;
  };
  EXPECT_EQ(padded(json.at("from").string), as_json_decodes(titles.from_date));
  EXPECT_EQ(padded(json.at("to").string), as_json_decodes(titles.to_date));
  const auto& weekdays = json.at("weekday").members;
  ASSERT_EQ(weekdays.size(), 7u);
  std::int64_t sum = 0;
  for (std::size_t column = 0; column < weekdays.size(); ++column) {
    SCOPED_TRACE(weekdays[column].first);
    EXPECT_EQ(bar_cells_of(weekdays[column].second.integer()), titles.bar_cells[column]);
    sum += weekdays[column].second.integer();
  }
  EXPECT_EQ(sum, json.at("total").integer());
}

// Runs nuvik and nuvik-stats with the same extra options on a copy of the case's input; the
// JSON must show what the plain bulletin shows: total, title dates and every bar. Without a
// window it must show what the case's expected bulletin shows, too.
void expect_same_as_bulletin(const BulletinCase& one, const std::vector<std::string>& window) {
  TempDir work("stats-vs-bulletin");
  copy_tree(one.folder / "input", work.path);
  std::vector<std::string> nuvik_args = window;
  nuvik_args.push_back(one.settings.string());
  const RunResult bulletin_run = run_detached(work.path, nuvik_args);
  ASSERT_EQ(bulletin_run.exit_code, 0) << bulletin_run.err;
  std::vector<std::string> stats_args = window;
  stats_args.insert(stats_args.end(), {"--format", "json"});
  if (one.exclude_local) stats_args.push_back("--no-local");
  stats_args.push_back(one.log);
  const RunResult stats_run = run_stats(work.path, stats_args);
  ASSERT_EQ(stats_run.exit_code, 0) << stats_run.err;
  EXPECT_EQ(stats_run.err, "");
  const json_reader::Value json = json_of(stats_run);
  EXPECT_EQ(json.at("local_counted").boolean, !one.exclude_local);
  expect_json_shows_bulletin(json, read_plain_bulletin(read_file(work.path / one.plain)));
  if (window.empty()) {
    SCOPED_TRACE("the expected bulletin");
    expect_json_shows_bulletin(json,
                               read_plain_bulletin(read_file(one.folder / "expected" / one.plain)));
  }
}

TEST(StatsProgram, JsonShowsWhatEveryBulletinShows) {
  const std::vector<BulletinCase> cases = bulletin_cases();
  EXPECT_EQ(cases.size(), 22u);  // 17 conformance runs that write bulletins, 5 golden cases
  for (const BulletinCase& one : cases) {
    SCOPED_TRACE(one.folder.filename().string());
    expect_same_as_bulletin(one, {});
  }
}

// The last week on every case; other windows on the cases whose dates span weeks and years.
TEST(StatsProgram, WindowShowsWhatTheWindowedBulletinsShow) {
  const std::vector<std::vector<std::string>> windows = {
      {"--days", "1"}, {"--from", "03-10-90", "--to", "03-20-90"}, {"--to", "12-31-93"}};
  const std::set<std::string> spanning = {"case0000", "case0080", "y2k-week", "default-colors"};
  for (const BulletinCase& one : bulletin_cases()) {
    const std::string name = one.folder.filename().string();
    SCOPED_TRACE(name + " --days 7");
    expect_same_as_bulletin(one, {"--days", "7"});
    if (!spanning.contains(name)) continue;
    for (const auto& window : windows) {
      SCOPED_TRACE(window.front() + " " + window[1]);
      expect_same_as_bulletin(one, window);
    }
  }
}

// A run without --output reads the log and writes to standard output only: every file stays as
// it was.
TEST(StatsProgram, TouchesNoFile) {
  TempDir dir("stats-no-touch");
  copy_tree(kSourceDir / "examples", dir.path);
  write_file(dir.path / "DOW.ASC", "an old bulletin\r\n");
  const auto before = snapshot(dir.path);
  for (const char* format : {"text", "json", "csv", "html"}) {
    const RunResult run =
        run_stats(dir.path, {"--format", format, "--days", "30", kLogName.data()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(run.out.empty());
  }
  EXPECT_EQ(snapshot(dir.path), before);
}

// More distinct names than the callers' table holds: a file is read again in parts and the top
// list stays exact; from a pipe, which cannot be read again, it says it is not.
TEST(StatsProgram, TopListOfALogOfTooManyNames) {
  TempDir dir("stats-names");
  {
    std::ofstream log(dir.path / "MANY.LOG", std::ios::binary);
    log << ">>> This callers log was started at 00:00:00 on 01-01-95\n";
    auto record = [&](const std::string& name) {
      log << "CALLER #1\n" << name << " called at 12:00:00 on 01-01-95 using Node 1 at 2400 baud\n";
    };
    for (int k = 0; k < 3; ++k) record("TOP THREE");
    for (int n = 0; n < 600'000; ++n) {
      record("CALLER " + std::to_string(n));
      if (n % 100'000 == 0) record("TOP TWO");
    }
    for (int k = 0; k < 4; ++k) record("TOP ONE");
  }
  const RunResult file = run_stats(dir.path, {"--format", "json", "--top", "3", "MANY.LOG"});
  ASSERT_EQ(file.exit_code, 0) << file.err;
  EXPECT_EQ(file.err, "");
  const json_reader::Value json = json_of(file);
  EXPECT_TRUE(json.at("top_exact").boolean);
  const auto& top = json.at("top").items;
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].at("name").string, "TOP TWO");  // six logons
  EXPECT_EQ(top[0].at("logons").integer(), 6);
  EXPECT_EQ(top[1].at("name").string, "TOP ONE");
  EXPECT_EQ(top[2].at("name").string, "TOP THREE");

  const auto piped_run = [&](const std::string& options) {
    return run_detached(
        dir.path,
        {"-c", "cat MANY.LOG | '" + kStatsBinary.string() + "' " + options + " /dev/stdin"}, {},
        "/bin/sh");
  };
  const RunResult pipe = piped_run("--format json");
  ASSERT_EQ(pipe.exit_code, 0) << pipe.err;
  EXPECT_EQ(pipe.err, "");
  const json_reader::Value piped = json_of(pipe);
  EXPECT_FALSE(piped.at("top_exact").boolean);
  EXPECT_EQ(piped.at("total").integer(), json.at("total").integer());

  // The page says so in the top table's caption.
  const RunResult page = piped_run("--format html --top 3");
  EXPECT_EQ(page.exit_code, 0);
  EXPECT_EQ(page.err, "");
  EXPECT_NE(page.out.find("<caption>The 3 callers with the most logons (approximate: too many "
                          "names, and the log could not be reread)</caption>"),
            std::string::npos);

  // CSV tables without the summary, which holds top_exact, have it said on standard error.
  const std::string approximate =
      "nuvik-stats: the top list is approximate: too many names, and the log could not be read "
      "again\n";
  const std::pair<std::string, std::string> csv_rows[] = {
      {"--table top", approximate},
      {"--table hour --table top", approximate},
      {"--table top --table summary", ""},
      {"--table hour", ""},
  };
  for (const auto& [tables, err] : csv_rows) {
    SCOPED_TRACE(tables);
    const RunResult csv = piped_run("--format csv " + tables);
    EXPECT_EQ(csv.exit_code, 0);
    EXPECT_EQ(csv.err, err);
    EXPECT_FALSE(csv.out.empty());
  }
}

std::string big_log(std::uint64_t bytes) {
  callers_log_gen::Options options;
  options.seed = 11;
  options.bytes = bytes;
  std::string log;
  callers_log_gen::generate(options, [&](std::string_view part) { log += part; });
  return log;
}

// Over 64 MB with standard error a terminal: the bar is painted there and erased at the end,
// and standard output gets the report alone.
TEST(StatsProgram, ProgressBarOnATerminal) {
  TempDir dir("stats-progress");
  write_file(dir.path / "BIG.LOG", big_log(std::uint64_t{65} << 20));
  write_file(dir.path / "SMALL.LOG", big_log(std::uint64_t{1} << 20));
  TerminalOptions options;
  options.binary = kStatsBinary;
  options.timeout = std::chrono::milliseconds(60'000);
  options.args = {"--format", "json", "BIG.LOG"};
  const TerminalRun big = run_in_terminal(dir.path, options);
  EXPECT_EQ(big.exit_code, 0);
  EXPECT_TRUE(big.out.starts_with("{\n")) << big.out.substr(0, 100);
  EXPECT_TRUE(big.raw.starts_with("\rnuvik-stats ")) << big.raw.substr(0, 100);
  EXPECT_NE(big.raw.find(" MB"), std::string::npos);
  EXPECT_TRUE(big.raw.ends_with("\r\x1b[K"))
      << big.raw.substr(big.raw.size() < 40 ? 0 : big.raw.size() - 40);
  EXPECT_EQ(big.row_text(1), std::string(static_cast<std::size_t>(big.columns), ' '));

  options.args = {"--format", "json", "SMALL.LOG"};
  const TerminalRun small = run_in_terminal(dir.path, options);
  EXPECT_EQ(small.exit_code, 0);
  EXPECT_EQ(small.raw, "");
}

}  // namespace
}  // namespace e2e
