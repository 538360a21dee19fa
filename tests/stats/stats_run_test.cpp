// The whole run over a log that the BBS changes between two passes: every pass after the first
// reads the bytes the first one read, from the file it opened, or the run fails.
#include "stats/stats_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/log_scan.h"
#include "json_reader.h"
#include "stats_support.h"

namespace {

namespace fs = std::filesystem;

struct Output {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void append(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// What the hook does after the pass of its number.
std::function<void(int)> g_between;
void call_between(int pass) {
  if (g_between) g_between(pass);
}

// run_stats with standard output and error going to files of `dir`, the scan tuned by `tuning`.
Output run(const fs::path& dir, std::vector<std::string> args,
           const nuvik::SegmentTuning& tuning = {}) {
  args.insert(args.begin(), "nuvik-stats");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = ::dup(1);
  const int saved_err = ::dup(2);
  const int out = ::open((dir / "out").string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((dir / "err").string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(out, 1);
  ::dup2(err, 2);
  nuvik::stats::set_pass_hook(call_between);
  Output result;
  result.exit_code = nuvik::stats::run_stats(static_cast<int>(argv.size()), argv.data(), tuning);
  nuvik::stats::set_pass_hook(nullptr);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  for (const int fd : {saved_out, saved_err, out, err}) ::close(fd);
  result.out = read_whole(dir / "out");
  result.err = read_whole(dir / "err");
  return result;
}

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("nuvik-stats-run-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string record(std::string_view name, std::string_view date) {
  return "CALLER #1\n" + stats_support::logon_line(name, "12:00:00", date, "1", "2400") + "\n";
}

// More different names than the callers' table holds, and a few that call more than once.
std::string log_of_many_names() {
  std::string log = ">>> This callers log was started at 00:00:00 on 01-01-95\n";
  for (int k = 0; k < 3; ++k) log += record("TOP THREE", "01-01-95");
  for (std::size_t n = 0; n < nuvik::stats::kMaxNames + 1000; ++n) {
    log += record("CALLER " + std::to_string(n), "01-01-95");
  }
  for (int k = 0; k < 4; ++k) log += record("TOP ONE", "01-01-95");
  return log;
}

struct ChangeCase {
  std::string_view what;
  std::vector<std::string> args;  // before the log's path
  std::string log;
  int after_pass;                               // the change comes after this pass
  std::function<void(const fs::path&)> change;  // of the log at this path
  int exit_code;
  std::string_view err;  // after "nuvik-stats: cannot read LOG: "; empty: the report of `log`
};

TEST(StatsRun, LaterPassesReadTheFirstPassBytes) {
  const std::string small = ">>> This callers log was started at 00:00:00 on 03-01-00\n" +
                            record("ANN", "03-01-00") + record("BOB", "03-02-00");
  const std::string many = log_of_many_names();
  const auto grow = [](const fs::path& log) {
    for (int k = 0; k < 10; ++k) append(log, record("LATE CALLER", "03-02-00"));
  };
  const ChangeCase cases[] = {
      {"--days, records appended after the first pass", {"--days", "2"}, small, 1, grow, 0, ""},
      {"--days, a new log started after the first pass",
       {"--days", "2"},
       small,
       1,
       [](const fs::path& log) {
         fs::rename(log, fs::path(log) += ".OLD");
         append(log, record("NEW LOG", "03-05-00"));
       },
       0,
       ""},
      {"--days, the log cut short after the first pass",
       {"--days", "2"},
       small,
       1,
       [](const fs::path& log) { fs::resize_file(log, 70); },
       1,
       "the log was cut short or rewritten while it was read again\n"},
      {"too many names, records appended after the main pass",
       {"--top", "3"},
       many,
       1,
       [](const fs::path& log) {
         for (int k = 0; k < 10; ++k) append(log, record("TOP ONE", "01-01-95"));
       },
       0,
       ""},
  };
  TempDir dir;
  const fs::path log = dir.path / "CALLERS.LOG";
  for (const ChangeCase& row : cases) {
    SCOPED_TRACE(std::string(row.what));
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--format", "json", log.string()});
    std::ofstream(log, std::ios::binary | std::ios::trunc) << row.log;
    g_between = nullptr;
    const Output unchanged = run(dir.path, args);
    ASSERT_EQ(unchanged.exit_code, 0) << unchanged.err;
    int passes = 0;
    g_between = [&](int pass) {
      passes = pass;
      if (pass == row.after_pass) row.change(log);
    };
    const Output changed = run(dir.path, args);
    g_between = nullptr;
    EXPECT_GT(passes, row.after_pass);
    EXPECT_EQ(changed.exit_code, row.exit_code);
    if (row.err.empty()) {
      EXPECT_EQ(changed.err, "");
      EXPECT_EQ(changed.out, unchanged.out);
    } else {
      EXPECT_EQ(changed.err,
                "nuvik-stats: cannot read " + log.string() + ": " + std::string(row.err));
      EXPECT_EQ(changed.out, "");
    }
    fs::remove(fs::path(log) += ".OLD");
  }
}

// Callers met all over the log fill the segments' shared room for names many times over, though
// one table holds them all: that pass is read once more on one thread, not split in halves that
// would each be read twice, and the list is exact. A Ctrl-Z that ends the log ends that read too.
TEST(StatsRun, CallersMetInEverySegment) {
  constexpr std::size_t kSegments = 8;
  constexpr std::size_t kCallers = 70'000;  // eight times this is more than a table holds
  std::string part;
  for (std::size_t n = 0; n < kCallers; ++n) {
    part += "CALLER #1\nN" + std::to_string(n) + " called at 12 using Node 1\n";
  }
  std::string log = ">>> This callers log was started at 00:00:00 on 01-01-95\n";
  for (std::size_t k = 0; k < kSegments; ++k) log += part;
  for (int k = 0; k < 10; ++k) log += record("TOP ONE", "01-01-95");
  const std::pair<std::string_view, std::string> tails[] = {
      {"the log's end", ""},
      {"a Ctrl-Z", "\x1a" + record("AFTER THE END", "01-01-95")},
  };
  TempDir dir;
  const fs::path path = dir.path / "CALLERS.LOG";
  for (const auto& [what, tail] : tails) {
    SCOPED_TRACE(std::string(what));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << log << tail;
    int passes = 0;
    g_between = [&](int pass) { passes = pass; };
    const std::vector<std::string> args = {"--format", "json", "--top", "3", path.string()};
    const Output one_thread = run(dir.path, args, {0, 1, 0});
    EXPECT_EQ(passes, 1);
    const Output segments = run(dir.path, args, {log.size() / kSegments, 4, 0});
    g_between = nullptr;
    EXPECT_EQ(passes, 2);
    ASSERT_EQ(one_thread.exit_code, 0) << one_thread.err;
    EXPECT_EQ(segments.exit_code, 0) << segments.err;
    EXPECT_EQ(segments.out, one_thread.out);
    EXPECT_NE(one_thread.out.find("\"TOP ONE\", \"logons\": 10}"), std::string::npos)
        << one_thread.out;
  }
}

// A log whose segmented scan reads near its end to plan the cuts and then finds one segment
// enough: the serial scan that reads it instead starts where the header left off, so the report
// is that of one thread (on Windows a read by position moves the file's own offset).
TEST(StatsRun, ALogThePlanLeavesWholeIsReadFromItsStart) {
  std::string log = ">>> This callers log was started at 00:00:00 on 01-01-95\n";
  for (int n = 0; n < 3000; ++n) log += record("CALLER " + std::to_string(n % 40), "01-02-95");
  TempDir dir;
  const fs::path path = dir.path / "CALLERS.LOG";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << log;
  const std::vector<std::string> args = {"--format", "json", path.string()};
  const Output one_thread = run(dir.path, args, {0, 1, 0});
  const Output planned = run(dir.path, args, {0, 2, 1});  // any log goes to the plan
  ASSERT_EQ(one_thread.exit_code, 0) << one_thread.err;
  EXPECT_EQ(planned.exit_code, 0) << planned.err;
  EXPECT_EQ(planned.out, one_thread.out);
  EXPECT_NE(one_thread.out.find("\"total\": 3000"), std::string::npos) << one_thread.out;
}

}  // namespace
