// Failures of whole runs and what they leave in the files: a switched-off log, bulletins that
// cannot be opened (held, read-only, missing directory), a log read error and bulletin write
// errors. Every case runs twice, under a terminal and with none, and both must agree.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "e2e/screen_checks.h"

namespace e2e {
namespace {

constexpr std::string_view kAnsi = "bull/dow.ans";
constexpr std::string_view kAscii = "bull/dow.asc";
constexpr std::string_view kRip = "bull/dow.rip";
constexpr std::string_view kOldAnsi = "old ANSI bulletin\r\n";
constexpr std::string_view kOldRip = "old RIP bulletin\r\n";
constexpr std::string_view kProgressCase0000 = "#3558**--------------";
// NUVIK_FAULT for the log: a large log, so the scan takes several reads.
constexpr std::string_view kBigLogCase = "case0124";

using Files = std::map<std::string, std::string>;

// The run directory before every case: a realistic log, the ANSI and RIP bulletins from an
// earlier run, no plain bulletin yet.
void prepare(const fs::path& dir, std::string_view settings, std::string_view log_case) {
  fs::copy_file(sample_log(log_case), dir / kLogName);
  fs::create_directory(dir / "bull");
  write_file(dir / kAnsi, kOldAnsi);
  write_file(dir / kRip, kOldRip);
  write_file(dir / "NUVIK.CFG", settings);
  fs::create_symlink("/dev/full", dir / "full-link");
}

enum class Lock { none, ofd, flock };

// Another program's hold on a file, with the lock kind that DOS emulators use or with flock.
struct HeldFile {
  int fd = -1;
  HeldFile(const fs::path& path, Lock kind) {
    if (kind == Lock::none) return;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool held = kind == Lock::ofd ? ::fcntl(fd, F_OFD_SETLK, &whole) == 0
                                        : ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!held) throw std::runtime_error("cannot lock " + path.string());
  }
  ~HeldFile() {
    if (fd >= 0) ::close(fd);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
};

struct Outcome {
  TerminalRun terminal;
  Files files;  // every file of the directory after the run under the terminal
};

// Runs the case in a fresh directory under a terminal, then again in another fresh directory
// with no terminal at all, and checks that exit code and files agree.
Outcome run_both_ways(const std::function<void(const fs::path&)>& setup,
                      const TerminalOptions& options, Lock lock = Lock::none,
                      std::string_view held = {}) {
  Outcome outcome;
  {
    TempDir dir("fail-tty");
    setup(dir.path);
    HeldFile hold(dir.path / held, lock);
    outcome.terminal = run_in_terminal(dir.path, options);
    outcome.files = snapshot(dir.path);
  }
  TempDir dir("fail-notty");
  setup(dir.path);
  HeldFile hold(dir.path / held, lock);
  // The same command line: the wrapper's words, if any, then the binary and its arguments.
  std::vector<std::string> words(options.wrapper);
  words.push_back(options.binary.string());
  words.insert(words.end(), options.args.begin(), options.args.end());
  const std::vector<std::string> args(words.begin() + 1, words.end());
  const RunResult detached = run_detached(dir.path, args, options.env, words.front());
  EXPECT_EQ(detached.exit_code, outcome.terminal.exit_code) << "without a terminal";
  EXPECT_EQ(detached.out, "");
  EXPECT_EQ(detached.err, "");
  EXPECT_EQ(snapshot(dir.path), outcome.files) << "files without a terminal";
  return outcome;
}

void expect_files(const Files& got, const Files& expected) {
  for (const auto& [name, content] : expected) {
    const auto found = got.find(name);
    if (found == got.end()) {
      ADD_FAILURE() << name << " is missing";
    } else {
      EXPECT_EQ(byte_diff(content, found->second), "") << name;
    }
  }
  for (const auto& [name, content] : got) {
    EXPECT_TRUE(expected.count(name) != 0) << name << " should not exist";
  }
}

// The directory as prepare() leaves it, with `changes` made.
Files files_after(std::string_view log_case, std::string_view settings, const Files& changes) {
  Files files{{std::string(kLogName), read_file(sample_log(log_case))},
              {"NUVIK.CFG", std::string(settings)},
              {std::string(kAnsi), std::string(kOldAnsi)},
              {std::string(kRip), std::string(kOldRip)}};
  for (const auto& [name, content] : changes) files[name] = content;
  return files;
}

RowMap failure_rows(std::string_view verb, std::string_view path, std::string_view kind,
                    int column) {
  return {{kFailureRow, screen_row(column, failure_message(verb, path, kind))}};
}

TEST(RunFailures, NoneLogPathShowsOnlyTheBannerAndTouchesNoBulletin) {
  const std::string settings = settings_text("NONE", kAnsi, kAscii, kRip);
  const Outcome outcome =
      run_both_ways([&](const fs::path& dir) { prepare(dir, settings, "case0000"); }, {});
  EXPECT_EQ(outcome.terminal.exit_code, 1);
  EXPECT_EQ(outcome.terminal.bells, 0);
  expect_screen(outcome.terminal, {}, 5);
  expect_files(outcome.files, files_after("case0000", settings, {}));
}

TEST(RunFailures, BulletinThatCannotBeOpenedKeepsEarlierOnesIntact) {
  struct Case {
    const char* name;
    std::string_view ascii_path;
    std::string_view rip_path;
    Lock lock;
    std::string_view held;  // the file another program holds
    std::string_view failing;
    int column;
    Files changes;
  };
  const std::string held_text = "another program's bulletin\r\n";
  const Case cases[] = {
      {"ANSI held, OFD lock", kAscii, kRip, Lock::ofd, kAnsi, kAnsi, 11, {}},
      {"ANSI held, flock", kAscii, kRip, Lock::flock, kAnsi, kAnsi, 11, {}},
      // The ANSI bulletin was opened and locked first, but keeps its old content.
      {"plain held, OFD lock",
       kAscii,
       kRip,
       Lock::ofd,
       kAscii,
       kAscii,
       11,
       {{std::string(kAscii), held_text}}},
      {"plain held, flock",
       kAscii,
       kRip,
       Lock::flock,
       kAscii,
       kAscii,
       11,
       {{std::string(kAscii), held_text}}},
      // The plain bulletin was created before the RIP open failed, and stays empty.
      {"RIP held, OFD lock", kAscii, kRip, Lock::ofd, kRip, kRip, 11, {{std::string(kAscii), ""}}},
      {"RIP held, flock", kAscii, kRip, Lock::flock, kRip, kRip, 11, {{std::string(kAscii), ""}}},
      {"RIP in a missing directory",
       kAscii,
       "nodir/dow.rip",
       Lock::none,
       {},
       "nodir/dow.rip",
       10,
       {{std::string(kAscii), ""}}},
      {"RIP path is a directory",
       kAscii,
       "bull",
       Lock::none,
       {},
       "bull",
       15,
       {{std::string(kAscii), ""}}},
      // The bulletins' own locks keep a second open of the same file out, as the DOS share
      // mode does.
      {"RIP names the ANSI file again",
       kAscii,
       "bull/./dow.ans",
       Lock::none,
       {},
       "bull/./dow.ans",
       10,
       {{std::string(kAscii), ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string settings = settings_text(kLogName, kAnsi, c.ascii_path, c.rip_path);
    const auto setup = [&](const fs::path& dir) {
      prepare(dir, settings, "case0000");
      if (c.held == kAscii) write_file(dir / kAscii, held_text);
    };
    const Outcome outcome = run_both_ways(setup, {}, c.lock, c.held);
    expect_failure(outcome.terminal, failure_rows("Opening", c.failing, "Output", c.column), 8);
    expect_files(outcome.files, files_after("case0000", settings, c.changes));
  }
}

// Whether this process can run the binary as the unprivileged user `nobody`.
bool can_drop_to_nobody() {
  TempDir dir("setpriv-probe");
  const RunResult probe =
      run_detached(dir.path, {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/true"}, {},
                   "/usr/bin/setpriv");
  return probe.exit_code == 0;
}

TEST(RunFailures, ReadOnlyBulletinIsAnOutputFailure) {
  // Permission bits stop nothing for root, so as root the program runs as `nobody`.
  TerminalOptions options;
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    if (!fs::exists("/usr/bin/setpriv") || !can_drop_to_nobody()) {
      GTEST_SKIP() << "running as root and cannot drop to an unprivileged user with setpriv, "
                      "so a read-only file cannot stop an open";
    }
    options.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  const std::string settings = settings_text(kLogName, kAnsi, kAscii, kRip);
  const std::string read_only_text = "a read-only bulletin\r\n";
  const auto setup = [&](const fs::path& dir) {
    prepare(dir, settings, "case0000");
    write_file(dir / kAscii, read_only_text);
    fs::permissions(dir / kAscii,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (as_root) {
      for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        (void)!::lchown(entry.path().c_str(), 65534, 65534);
      }
      (void)!::chown(dir.c_str(), 65534, 65534);
    }
  };
  const Outcome outcome = run_both_ways(setup, options);
  expect_failure(outcome.terminal, failure_rows("Opening", kAscii, "Output", 11), 8);
  expect_files(outcome.files,
               files_after("case0000", settings, {{std::string(kAscii), read_only_text}}));
}

TEST(RunFailures, LogReadErrorCutsNoBulletin) {
  struct Case {
    const char* name;
    std::string fault;
    int cursor_row;
    Files changes;
  };
  const Case cases[] = {
      // The first read takes the header line, before any bulletin is opened.
      {"first read", "read:CALLERS.LOG:1", 8, {}},
      {"read in the middle of the scan", "read:CALLERS.LOG:2", 14, {{std::string(kAscii), ""}}},
      {"read at the end of the log", "read:CALLERS.LOG:6", 14, {{std::string(kAscii), ""}}},
  };
  const std::string settings = settings_text(kLogName, kAnsi, kAscii, kRip);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalOptions options;
    options.binary = kFaultsBinary;
    options.env = {{"NUVIK_FAULT", c.fault}};
    const Outcome outcome =
        run_both_ways([&](const fs::path& dir) { prepare(dir, settings, kBigLogCase); }, options);
    RowMap rows = failure_rows("Reading", kLogName, "Input", 12);
    if (c.cursor_row > kProgressRow) {
      // How far the progress got depends on where the read failed; only its place is fixed.
      const std::string progress = outcome.terminal.row_text(kProgressRow);
      EXPECT_EQ(progress.substr(0, 23), "    Processing Caller #");
      rows[kProgressRow] = progress;
    }
    expect_failure(outcome.terminal, rows, c.cursor_row);
    expect_files(outcome.files, files_after(kBigLogCase, settings, c.changes));
  }
}

TEST(RunFailures, BulletinWriteErrorIsReportedAndTheOthersAreWrittenInFull) {
  struct Case {
    const char* name;
    std::array<std::string_view, 3> paths;  // ANSI, plain, RIP
    std::string fault;                      // NUVIK_FAULT for the fault binary, or none
    std::string_view shown_path;            // the path in the message; none for a good run
    int column;
  };
  const Case cases[] = {
      {"ANSI on /dev/full", {"/dev/full", kAscii, kRip}, "", "/dev/full", 12},
      {"plain on /dev/full", {kAnsi, "/dev/full", kRip}, "", "/dev/full", 12},
      {"RIP on a link to /dev/full", {kAnsi, kAscii, "full-link"}, "", "full-link", 12},
      // Only the first bulletin that could not be written is reported.
      {"ANSI on /dev/full and RIP write fails",
       {"/dev/full", kAscii, kRip},
       "write:bull/dow.rip:1",
       "/dev/full",
       12},
      {"plain write fails", {kAnsi, kAscii, kRip}, "write:bull/dow.asc:1", kAscii, 11},
      {"plain disk fills up", {kAnsi, kAscii, kRip}, "short:bull/dow.asc:1", kAscii, 11},
      {"plain close fails", {kAnsi, kAscii, kRip}, "close:bull/dow.asc:1", kAscii, 11},
      {"ANSI on /dev/null", {"/dev/null", kAscii, kRip}, "", "", 0},
  };
  const auto is_file = [](std::string_view path) { return path.starts_with("bull/"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the bulletin files hold after a good run with the devices switched off.
    std::array<std::string_view, 3> reference_paths = c.paths;
    for (std::string_view& path : reference_paths) {
      if (!is_file(path)) path = "NONE";
    }
    Files reference;
    {
      TempDir dir("reference");
      prepare(dir.path,
              settings_text(kLogName, reference_paths[0], reference_paths[1], reference_paths[2]),
              "case0000");
      ASSERT_EQ(run_detached(dir.path, {}).exit_code, 0);
      reference = snapshot(dir.path);
    }
    const std::string settings = settings_text(kLogName, c.paths[0], c.paths[1], c.paths[2]);
    TerminalOptions options;
    if (!c.fault.empty()) {
      options.binary = kFaultsBinary;
      options.env = {{"NUVIK_FAULT", c.fault}};
    }
    const Outcome outcome =
        run_both_ways([&](const fs::path& dir) { prepare(dir, settings, "case0000"); }, options);
    RowMap rows{
        {kProgressRow, screen_row(5, "Processing Caller " + std::string(kProgressCase0000))}};
    if (c.shown_path.empty()) {
      EXPECT_EQ(outcome.terminal.exit_code, 0);
      EXPECT_EQ(outcome.terminal.bells, 0);
      expect_screen(outcome.terminal, rows, kProgressRow + 1);
    } else {
      rows.merge(failure_rows("Writing", c.shown_path, "Output", c.column));
      expect_failure(outcome.terminal, rows, kProgressRow + 1);
    }
    for (const std::string_view path : c.paths) {
      if (!is_file(path) || path == c.shown_path || c.fault.find(path) != std::string::npos)
        continue;
      const std::string name(path);
      SCOPED_TRACE(name);
      ASSERT_TRUE(reference.count(name) && outcome.files.count(name));
      EXPECT_NE(reference[name], kOldAnsi) << "the reference run wrote nothing";
      EXPECT_NE(reference[name], kOldRip) << "the reference run wrote nothing";
      EXPECT_FALSE(reference[name].empty()) << "the reference run wrote nothing";
      EXPECT_EQ(byte_diff(reference[name], outcome.files.at(name)), "");
    }
  }
}

// Devices are shared by every program on the machine and never truncated: another program's
// lock on /dev/null stops nothing, and two bulletins may both go there.
TEST(RunFailures, DevicesAreNeverHeld) {
  for (const Lock lock : {Lock::ofd, Lock::flock}) {
    SCOPED_TRACE(lock == Lock::ofd ? "open-file-description lock" : "flock");
    TempDir dir("devices");
    prepare(dir.path, settings_text(kLogName, "/dev/null", "/dev/null", kRip), "case0000");
    HeldFile hold("/dev/null", lock);
    const RunResult run = run_detached(dir.path, {});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(fs::exists(dir.path / kRip));
  }
}

}  // namespace
}  // namespace e2e
