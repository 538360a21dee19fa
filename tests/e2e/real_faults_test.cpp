// Real faults around a live run, end to end: a read-only bulletin directory, a log that another
// program cuts short while it is scanned, SIGTERM and SIGINT in the middle of a scan, a bulletin
// pipe whose reader leaves, a run in the background of its terminal, a full disk, and two runs
// started at once on the same settings.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "e2e/bulletin_reading.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBulletins[] = {"DOW.ANS", "DOW.ASC", "DOW.RIP"};
constexpr std::string_view kOld = "the bulletin of last night\r\n";

void write_settings(const fs::path& dir) {
  write_file(dir / "NUVIK.CFG",
             settings_text(kLogName, kBulletins[0], kBulletins[1], kBulletins[2]));
}

// A log of many megabytes, so that a scan lasts long enough to be caught in the middle.
void write_big_log(const fs::path& path, int copies) {
  const std::string records = read_file(sample_log("case0124"));
  std::string log = records;
  for (int i = 1; i < copies; ++i) log += records.substr(records.find('\n') + 1);
  write_file(path, log);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The plain bulletin of a complete run: 80 bytes for each of its 7 + R lines, R from 1 to 15.
void expect_complete_plain_bulletin(const std::string& plain) {
  EXPECT_EQ(plain.size() % 80, 0u);
  EXPECT_GE(plain.size(), 80u * 8);
  EXPECT_LE(plain.size(), 80u * 22);
}

// A callers log that never ends: a FIFO that this test keeps open for writing, so a run scanning
// it waits for more. Starts with the records of a realistic log.
struct EndlessLog {
  int writer = -1;
  std::string records = read_file(sample_log("case0000"));
  explicit EndlessLog(const fs::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
    writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (writer < 0) throw std::runtime_error("cannot open the FIFO");
    write(records);
  }
  ~EndlessLog() { end(); }
  EndlessLog(const EndlessLog&) = delete;
  EndlessLog& operator=(const EndlessLog&) = delete;
  void write(std::string_view bytes) const { (void)!::write(writer, bytes.data(), bytes.size()); }
  // The end of the log: a run that scans it finishes.
  void end() {
    if (writer >= 0) ::close(writer);
    writer = -1;
  }
};

TEST(RealFaults, ReadOnlyBulletinDirectory) {
  if (::geteuid() != 0 && ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs setpriv to run as another user";
  }
  struct Case {
    const char* name;
    bool bulletins_exist;
    int exit_code;
  };
  for (const Case& c : {Case{"new bulletins cannot be created", false, 1},
                        Case{"existing writable bulletins are replaced", true, 0}}) {
    SCOPED_TRACE(c.name);
    TempDir work("readonly");
    const fs::path out = work.path / "out";
    fs::create_directory(out);
    fs::copy_file(sample_log("case0000"), work.path / kLogName);
    write_file(work.path / "NUVIK.CFG",
               settings_text(kLogName, "out/DOW.ANS", "out/DOW.ASC", "out/DOW.RIP"));
    if (c.bulletins_exist) {
      for (const std::string_view name : kBulletins) {
        write_file(out / name, kOld);
        fs::permissions(out / name, fs::perms(0666));
      }
    }
    // Permission bits stop nothing for root: the run goes as user nobody.
    fs::permissions(work.path, fs::perms(0755));
    for (const char* file : {"CALLERS.LOG", "NUVIK.CFG"})
      fs::permissions(work.path / file, fs::perms(0644));
    fs::permissions(out, fs::perms(0555));
    TerminalOptions options;
    if (::geteuid() == 0) {
      options.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                         "--"};
    }
    const TerminalRun run = run_in_terminal(work.path, options);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.bulletins_exist) {
      expect_complete_plain_bulletin(read_file(out / "DOW.ASC"));
    } else {
      EXPECT_NE(run.row_text(kFailureRow).find(failure_message("Opening", "out/DOW.ANS", "Output")),
                std::string::npos);
      EXPECT_FALSE(fs::exists(out / "DOW.ANS"));
    }
  }
}

// A system that gives the scan none of its threads (a cap on the user's processes, as a container
// sets) leaves the whole scan to the run's own thread: the bulletins are those of a run with
// threads. The cap binds any user but root, so the run goes as user nobody.
TEST(RealFaults, NoThreadsForTheScan) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 ||
      ::access("/usr/bin/prlimit", X_OK) != 0) {
    GTEST_SKIP() << "needs root, setpriv and prlimit";
  }
  // A tool or sanitizer under the cap could not start the threads of its own (the leak check at
  // exit needs one).
  if (!tool_wrapper().empty()) GTEST_SKIP() << "not under a tool wrapper";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "not in a sanitizer build";
#endif
  TempDir work("nothreads");
  // Long enough to be cut into segments: the sample's records over and over.
  const std::string sample = read_file(sample_log("case0000"));
  std::string log = sample;
  const std::string_view records = std::string_view(sample).substr(sample.find('\n') + 1);
  while (log.size() < (std::size_t{9} << 20)) log += records;
  write_file(work.path / kLogName, log);
  write_settings(work.path);
  fs::permissions(work.path, fs::perms(0777));
  for (const char* file : {"CALLERS.LOG", "NUVIK.CFG"}) {
    fs::permissions(work.path / file, fs::perms(0644));
  }
  std::map<std::string, std::string> bulletins[2];
  const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                              "--clear-groups", "--"};
  for (const bool capped : {false, true}) {
    SCOPED_TRACE(capped ? "no thread allowed" : "threads allowed");
    for (const std::string_view name : kBulletins) fs::remove(work.path / name);
    TerminalOptions options;
    options.wrapper = as_nobody;
    if (capped) options.wrapper.insert(options.wrapper.begin(), {"/usr/bin/prlimit", "--nproc=1"});
    const TerminalRun run = run_in_terminal(work.path, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const std::string_view name : kBulletins) {
      bulletins[capped ? 1 : 0][std::string(name)] = read_file(work.path / name);
    }
  }
  EXPECT_EQ(bulletins[1], bulletins[0]);
}

// A signal in the middle of a scan ends the run before anything was cut: the old bulletins stay.
TEST(RealFaults, SignalDuringScanKeepsTheOldBulletins) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    TempDir work("signal");
    write_settings(work.path);
    for (const std::string_view name : kBulletins) write_file(work.path / name, kOld);
    EndlessLog log(work.path / kLogName);
    const int pid = spawn_detached(work.path, {});
    // Once the bulletins are held, the run is past its opens and in the scan.
    EXPECT_TRUE(wait_until([&] { return is_locked_elsewhere(work.path / kBulletins[2]); }));
    ::kill(pid, signal_number);
    EXPECT_EQ(wait_for_exit(pid), 128 + signal_number);
    for (const std::string_view name : kBulletins)
      EXPECT_EQ(read_file(work.path / name), kOld) << name;
  }
}

// A BBS that starts its log afresh while the scan runs (or a rotation by copytruncate): what was
// read is no longer the log, so the run fails as a read failure and no bulletin changes. The seam
// cuts the log to a third just before the second read, in the middle of the scan.
TEST(RealFaults, LogCutShortDuringTheScan) {
  TempDir work("truncate");
  write_settings(work.path);
  write_big_log(work.path / kLogName, 4);
  for (const std::string_view name : kBulletins) write_file(work.path / name, kOld);
  const RunResult run =
      run_detached(work.path, {}, {{"NUVIK_FAULT", "cut:CALLERS.LOG:2"}}, kFaultsBinary);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "nuvik: Error Reading CALLERS.LOG file for Input ...... Aborting!: the "
            "callers log was cut short during the scan\n");
  for (const std::string_view name : kBulletins) {
    EXPECT_EQ(read_file(work.path / name), kOld) << name;
  }
}

// Another program that puts a file of its own in a bulletin's place while the run scans (a
// rename over it, as an editor or a sync tool saves): the run does not write over that file, and
// says so; the other bulletins are replaced.
TEST(RealFaults, BulletinReplacedByAnotherProgramDuringTheRun) {
  for (const int bulletin : {0, 1}) {
    SCOPED_TRACE(kBulletins[bulletin]);
    TempDir work("replaced");
    write_settings(work.path);
    for (const std::string_view name : kBulletins) write_file(work.path / name, kOld);
    EndlessLog log(work.path / kLogName);
    const int pid = spawn_detached(work.path, {});
    ASSERT_TRUE(wait_until([&] { return is_locked_elsewhere(work.path / kBulletins[2]); }));
    const fs::path theirs = work.path / "theirs.tmp";
    write_file(theirs, "their own bulletin\r\n");
    fs::rename(theirs, work.path / kBulletins[bulletin]);
    log.end();
    EXPECT_EQ(wait_for_exit(pid), 1);
    EXPECT_EQ(read_file(work.path / kBulletins[bulletin]), "their own bulletin\r\n");
    for (std::size_t k = 0; k < std::size(kBulletins); ++k) {
      if (k == static_cast<std::size_t>(bulletin)) continue;
      EXPECT_NE(read_file(work.path / kBulletins[k]), kOld) << kBulletins[k];
    }
    for (const auto& entry : fs::directory_iterator(work.path)) {
      EXPECT_EQ(entry.path().filename().string().find(".nuvik-"), std::string::npos)
          << "left behind: " << entry.path();
    }
  }
}

// A bulletin that is a FIFO whose reader goes away: a failed write like any other, reported on
// row 7 with exit 1, the other bulletins written, the terminal put back; never a silent death by
// SIGPIPE.
TEST(RealFaults, BulletinPipeWhoseReaderLeaves) {
  TempDir work("pipe");
  write_file(work.path / "NUVIK.CFG",
             settings_text(kLogName, kBulletins[0], "pipe", kBulletins[2]));
  ASSERT_EQ(::mkfifo((work.path / "pipe").c_str(), 0644), 0);
  int reader = ::open((work.path / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EndlessLog log(work.path / kLogName);
  // Once the run holds its bulletins it waits on the log: the reader leaves, then the log ends.
  std::thread ender([&] {
    wait_until([&] { return is_locked_elsewhere(work.path / kBulletins[2]); });
    ::close(reader);
    log.end();
  });
  TerminalOptions options;
  options.stderr_to_pipe = true;  // as under a service manager that keeps the output
  const TerminalRun run = run_in_terminal(work.path, options);
  ender.join();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, failure_log("Writing", "pipe", "Output", "Broken pipe") + "\n");
  EXPECT_EQ(run.bells, 2);
  EXPECT_NE(run.row_text(kFailureRow).find(failure_message("Writing", "pipe", "Output")),
            std::string::npos)
      << run.row_text(kFailureRow);
  EXPECT_TRUE(run.pen_reset);
  EXPECT_TRUE(read_file(work.path / kBulletins[0]).starts_with("\x1b[0;1;37;40m"));
  EXPECT_TRUE(read_file(work.path / kBulletins[2]).starts_with("!|1K|*"));
}

// `nuvik &` with `stty tostop`: a run in the background of its terminal writes nothing to it (the
// first write would stop it for good) and otherwise runs as one without a terminal.
TEST(RealFaults, BackgroundRunNeverStops) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "a failing run" : "a good run");
    const auto setup = [&](const fs::path& dir) {
      fs::copy_file(sample_log("case0000"), dir / kLogName);
      write_file(dir / "NUVIK.CFG", settings_text(kLogName, kBulletins[0], kBulletins[1],
                                                  fails ? "nodir/DOW.RIP" : kBulletins[2]));
    };
    TempDir background("background");
    setup(background.path);
    TerminalOptions options;
    options.background = true;
    const TerminalRun run = run_in_terminal(background.path, options);
    TempDir detached("detached");
    setup(detached.path);
    const RunResult alone = run_detached(detached.path, {});
    EXPECT_EQ(run.exit_code, fails ? 1 : 0) << "222 is a run stopped by the terminal";
    EXPECT_EQ(run.exit_code, alone.exit_code);
    EXPECT_EQ(run.raw, "") << "nothing may reach the terminal";
    EXPECT_EQ(snapshot(background.path), snapshot(detached.path));
  }
}

// A small file system of its own, mounted for the test and filled to the last byte.
struct FullDisk {
  fs::path where;
  bool mounted = false;
  std::string refusal;
  explicit FullDisk(const fs::path& path) : where(path) {
    fs::create_directory(where);
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=256k") != 0) {
      refusal = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
      return;
    }
    mounted = true;
  }
  // Fills every free block; `keep` files written first stay.
  void fill() const {
    const std::string block(4096, 'f');
    const int fd = ::open((where / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const char one = 'f';
    while (::write(fd, &one, 1) > 0) {
    }
    ::close(fd);
  }
  ~FullDisk() {
    if (mounted) ::umount2(where.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
};

// On a full disk a bulletin keeps its old content whole, whether or not the new one would fit in
// the old one's room (its new file is written beside it), the run says so and ends with 1, and
// the other bulletins are written.
TEST(RealFaults, FullDiskKeepsTheOldBulletin) {
  for (const bool room : {false, true}) {
    SCOPED_TRACE(room ? "the new bulletin fits in the old one's room" : "it needs more room");
    TempDir work("full");
    FullDisk disk(work.path / "small");
    if (!disk.mounted) GTEST_SKIP() << disk.refusal;
    fs::copy_file(sample_log("case0124"), work.path / kLogName);
    write_file(work.path / "NUVIK.CFG",
               settings_text(kLogName, "small/DOW.ANS", kBulletins[1], kBulletins[2]));
    const std::string old = room ? std::string(20000, 'o') : std::string(kOld);
    write_file(work.path / "small" / "DOW.ANS", old);
    disk.fill();
    const TerminalRun run = run_in_terminal(work.path);
    const std::string now = read_file(work.path / "small" / "DOW.ANS");
    expect_complete_plain_bulletin(read_file(work.path / kBulletins[1]));
    EXPECT_TRUE(read_file(work.path / kBulletins[2]).starts_with("!|1K|*"));
    // The new bulletin goes to a new file beside the old one, which needs room of its own even
    // where the old one's would do: the old one stays whole, and the run says so.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.row_text(kFailureRow).find(failure_message("Writing", "small/DOW.ANS", "Output")),
              std::string::npos)
        << run.row_text(kFailureRow);
    EXPECT_EQ(now, old) << "the old bulletin must survive the full disk";
    for (const auto& entry : fs::directory_iterator(work.path / "small")) {
      EXPECT_EQ(entry.path().filename().string().find(".nuvik-"), std::string::npos)
          << "left behind: " << entry.path();
    }
  }
}

// Two runs at once: the first holds the bulletins while it scans, so the second fails to open the
// first of them, and the first still writes them whole. The log is a FIFO that stays open, so the
// first run is surely still scanning when the second one starts, however slow the machine.
TEST(RealFaults, TwoRunsAtOnceOnTheSameSettings) {
  TempDir work("twice");
  write_settings(work.path);
  EndlessLog log(work.path / kLogName);
  const int first = spawn_detached(work.path, {});
  ASSERT_TRUE(wait_until([&] { return is_locked_elsewhere(work.path / kBulletins[2]); }));
  // Both runs now wait on the FIFO; lines without markers go to whichever reads first, until the
  // second run has had its first line and given up.
  std::thread feeder;
  std::atomic<bool> second_done = false;
  feeder = std::thread([&] {
    while (!second_done) {
      log.write("x\n");
      std::this_thread::sleep_for(5ms);
    }
  });
  const TerminalRun second = run_in_terminal(work.path);
  second_done = true;
  feeder.join();
  log.end();  // the first run finishes
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.row_text(kFailureRow).find(failure_message("Opening", kBulletins[0], "Output")),
            std::string::npos)
      << second.row_text(kFailureRow);
  EXPECT_EQ(wait_for_exit(first), 0);
  const auto winner = snapshot(work.path);
  // The winner's bulletins are whole: the same as a run alone on the same records (the extra
  // lines have no markers and the records end with a complete one).
  fs::remove(work.path / kLogName);
  write_file(work.path / kLogName, log.records);
  EXPECT_EQ(run_detached(work.path, {}).exit_code, 0);
  for (const std::string_view name : kBulletins) {
    EXPECT_EQ(winner.at(std::string(name)), read_file(work.path / name)) << name;
  }
}

}  // namespace
}  // namespace e2e
