// A run while the BBS goes on writing the log: another process appends whole records during the
// scan, which goes to threads for what is there at its start. The run must end by itself with
// exit code 0, and count every record that was in the log when it started, and no more than were
// there at its end.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "../../tools/callers_log_gen.h"
#include "e2e/bulletin_reading.h"
#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kRecordsBefore = 300'000;  // some 45 MB of log
// The appender stops after this many records even if the run is still going, so that a scan
// always has an end to reach.
constexpr std::uint64_t kMostAppended = 200'000;
constexpr int kRecordsPerWrite = 100;

const std::string kAppendedRecord =
    "** CALLER #999999 **\r\n"
    "LATE CALLER called at 23:59:00 on 12-31-99 using Node 2 at 9600 baud\r\n"
    "   Logged off at 23:59:59\r\n";

TEST(GrowingLog, RecordsAppendedDuringTheScan) {
  TempDir work("growing");
  const fs::path log = work.path / "CALLERS.LOG";
  callers_log_gen::Options options;
  options.seed = 11;
  options.callers = kRecordsBefore;
  write_file(log, callers_log_gen::generate_string(options));
  write_file(work.path / "NUVIK.CFG",
             "Growing Board\r\nCALLERS.LOG\r\nDOW.ANS\r\nDOW.ASC\r\nDOW.RIP\r\nY\r\n");

  // The BBS side: whole records at the end of the file, as fast as a busy board never writes.
  const int writer = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  std::string chunk;
  for (int i = 0; i < kRecordsPerWrite; ++i) chunk += kAppendedRecord;
  std::atomic<bool> run_done = false;
  std::atomic<std::uint64_t> appended = 0;
  std::atomic<bool> write_failed = false;
  std::thread appender([&] {
    while (!run_done && appended < kMostAppended) {
      if (::write(writer, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
        write_failed = true;
        return;
      }
      appended += kRecordsPerWrite;
      std::this_thread::sleep_for(200us);
    }
  });
  // Let the log grow a little first, so that the run surely starts on a growing file.
  while (appended == 0 && !write_failed) std::this_thread::sleep_for(100us);

  const std::uint64_t before_run = appended;
  // Threads take the log as it is at the start, in segments of 1 MiB; the serial reader then
  // reads what was appended meanwhile.
  const RunResult run =
      run_detached(work.path, {}, {{"NUVIK_SEGMENT_BYTES", "1048576"}}, kFaultsBinary);
  run_done = true;
  appender.join();
  ::close(writer);

  ASSERT_FALSE(write_failed);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::int64_t total = read_plain_bulletin(read_file(work.path / "DOW.ASC")).total;
  // A record appended while the run read the log's end may be counted or not, or be cut short
  // (a caller line whose logon line came too late); every one from before the run counts.
  EXPECT_GE(total, static_cast<std::int64_t>(kRecordsBefore + before_run));
  EXPECT_LE(total, static_cast<std::int64_t>(kRecordsBefore + appended));
  // The log grew while the run read it.
  EXPECT_GT(appended.load(), before_run);
}

}  // namespace
}  // namespace e2e
