// Real faults around a live run, end to end: a read-only bulletin directory, a log that another
// program cuts short while it is scanned, SIGTERM and SIGINT in the middle of a scan, and two runs
// started at once on the same settings.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

TEST(RealFaults, LogCutShortDuringTheScan) {
  TempDir work("truncate");
  write_settings(work.path);
  const fs::path log = work.path / kLogName;
  write_big_log(log, 120);
  const auto size = fs::file_size(log);
  const int pid = spawn_detached(work.path, {});
  EXPECT_TRUE(wait_until([&] { return is_locked_elsewhere(work.path / kBulletins[2]); }));
  fs::resize_file(log, size / 3);  // as a BBS that starts its log afresh would
  EXPECT_EQ(wait_for_exit(pid), 0);
  expect_complete_plain_bulletin(read_file(work.path / "DOW.ASC"));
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
