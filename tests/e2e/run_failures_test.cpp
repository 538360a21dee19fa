// Failures of whole runs on real files and devices, and what they leave in the files: a
// switched-off log, bulletins that cannot be opened (held, read-only, missing directory) or
// written (/dev/full). Every case runs twice, under a terminal and with none, and both must
// agree. Injected faults are the fault matrix's.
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
      run_both_ways([&](const fs::path& dir) { prepare(dir, settings, "case0000"); }, {},
                    "nuvik: the callers log is NONE in NUVIK.CFG: nothing to do");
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
    std::string_view cause = "held by another program";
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
       {{std::string(kAscii), ""}},
       "No such file or directory"},
      {"RIP path is a directory",
       kAscii,
       "bull",
       Lock::none,
       {},
       "bull",
       15,
       {{std::string(kAscii), ""}},
       "Is a directory"},
      // The bulletins' own locks keep a second open of the same file out, as the DOS share
      // mode does.
      {"RIP names the ANSI file again",
       kAscii,
       "bull/./dow.ans",
       Lock::none,
       {},
       "bull/./dow.ans",
       10,
       {{std::string(kAscii), ""}},
       "names the same file as another bulletin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string settings = settings_text(kLogName, kAnsi, c.ascii_path, c.rip_path);
    const auto setup = [&](const fs::path& dir) {
      prepare(dir, settings, "case0000");
      if (c.held == kAscii) write_file(dir / kAscii, held_text);
    };
    const Outcome outcome = run_both_ways(
        setup, {}, failure_log("Opening", c.failing, "Output", c.cause), c.lock, c.held);
    expect_failure(outcome.terminal, failure_rows("Opening", c.failing, "Output", c.column), 8);
    expect_files(outcome.files, files_after("case0000", settings, c.changes));
  }
}

// A bulletin path that names an input of the run, however it is spelt, is an Output open failure
// at that bulletin: the input and every old bulletin keep their content, and so does the color
// file. Only regular files count: /dev/null may be an input and a bulletin at once.
TEST(RunFailures, BulletinThatNamesAnInputIsRefused) {
  struct Case {
    const char* name;
    std::string_view ascii_path;
    std::vector<std::string> args;
    std::string_view cause;
  };
  const Case cases[] = {
      {"the log by its name", "CALLERS.LOG", {}, "names the callers log"},
      {"the log through ./", "./CALLERS.LOG", {}, "names the callers log"},
      {"the log through ..", "bull/../CALLERS.LOG", {}, "names the callers log"},
      {"a symbolic link to the log", "log-link", {}, "names the callers log"},
      {"a hard link to the log", "log-hard", {}, "names the callers log"},
      {"the settings file", "NUVIK.CFG", {}, "names the settings file"},
      {"the settings file named on the command line",
       "NUVIK.CFG",
       {"bull/../NUVIK.CFG"},
       "names the settings file"},
      {"a hard link to the settings file", "cfg-hard", {}, "names the settings file"},
      {"the color file", "NUVIK.COL", {}, "names NUVIK.COL"},
      {"a symbolic link to the color file", "col-link", {}, "names NUVIK.COL"},
  };
  const std::string colors = "40\n1\n37\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string settings = settings_text(kLogName, kAnsi, c.ascii_path, kRip);
    const auto setup = [&](const fs::path& dir) {
      prepare(dir, settings, "case0000");
      write_file(dir / "NUVIK.COL", colors);
      fs::create_symlink(kLogName, dir / "log-link");
      fs::create_hard_link(dir / kLogName, dir / "log-hard");
      fs::create_hard_link(dir / "NUVIK.CFG", dir / "cfg-hard");
      fs::create_symlink("NUVIK.COL", dir / "col-link");
    };
    TerminalOptions options;
    options.args = c.args;
    const Outcome outcome =
        run_both_ways(setup, options, failure_log("Opening", c.ascii_path, "Output", c.cause));
    expect_failure(outcome.terminal,
                   {{kFailureRow, centered_failure_row("Opening", c.ascii_path, "Output")}}, 8);
    Files expected = files_after("case0000", settings,
                                 {{"NUVIK.COL", colors},
                                  {"log-hard", read_file(sample_log("case0000"))},
                                  {"cfg-hard", settings}});
    expect_files(outcome.files, expected);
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
  const Outcome outcome =
      run_both_ways(setup, options, failure_log("Opening", kAscii, "Output", "Permission denied"));
  expect_failure(outcome.terminal, failure_rows("Opening", kAscii, "Output", 11), 8);
  expect_files(outcome.files,
               files_after("case0000", settings, {{std::string(kAscii), read_only_text}}));
}

TEST(RunFailures, BulletinWriteErrorIsReportedAndTheOthersAreWrittenInFull) {
  struct Case {
    const char* name;
    std::array<std::string_view, 3> paths;  // ANSI, plain, RIP
    std::string_view shown_path;            // the path in the message; none for a good run
    int column;
  };
  const Case cases[] = {
      {"ANSI on /dev/full", {"/dev/full", kAscii, kRip}, "/dev/full", 12},
      {"plain on /dev/full", {kAnsi, "/dev/full", kRip}, "/dev/full", 12},
      {"RIP on a link to /dev/full", {kAnsi, kAscii, "full-link"}, "full-link", 12},
      // Only the first bulletin that could not be written is reported.
      {"ANSI and plain on /dev/full", {"/dev/full", "/dev/full", kRip}, "/dev/full", 12},
      {"ANSI on /dev/null", {"/dev/null", kAscii, kRip}, "", 0},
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
    const TerminalOptions options;
    const Outcome outcome = run_both_ways(
        [&](const fs::path& dir) { prepare(dir, settings, "case0000"); }, options,
        c.shown_path.empty()
            ? std::string()
            : failure_log("Writing", c.shown_path, "Output", "No space left on device"));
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
      if (!is_file(path) || path == c.shown_path) continue;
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
    // The RIP bulletin after the two devices was replaced, as in a run without them.
    TempDir alone("devices-reference");
    prepare(alone.path, settings_text(kLogName, "NONE", "NONE", kRip), "case0000");
    ASSERT_EQ(run_detached(alone.path, {}).exit_code, 0);
    const std::string expected = read_file(alone.path / kRip);
    EXPECT_NE(expected, kOldRip);
    EXPECT_EQ(byte_diff(expected, read_file(dir.path / kRip)), "");
  }
}

}  // namespace
}  // namespace e2e
