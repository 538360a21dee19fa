// A run while the BBS goes on writing the log: whole records are appended during the scan, which
// goes to threads for what is there at its start and reads what came meanwhile after them. The
// run must end by itself with exit code 0, count every record that was in the log when it
// started and no more than were there at its end, and read on to what was appended while its
// threads were at work.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "../../tools/callers_log_gen.h"
#include "e2e/bulletin_reading.h"
#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kRecordsBefore = 300'000;  // some 45 MB of log
// Appending stops after this many records even if the run is still going, so that a scan always
// has an end to reach.
constexpr std::uint64_t kMostAppended = 200'000;
constexpr int kRecordsPerWrite = 100;

std::string appended_records(std::string_view date) {
  const std::string record = "** CALLER #999999 **\r\nLATE CALLER called at 23:59:00 on " +
                             std::string(date) +
                             " using Node 2 at 9600 baud\r\n   Logged off at 23:59:59\r\n";
  std::string chunk;
  for (int i = 0; i < kRecordsPerWrite; ++i) chunk += record;
  return chunk;
}

// The bytes a process has read so far (its rchar), -1 when that cannot be told.
std::int64_t bytes_read_by(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string key; io >> key;) {
    std::int64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return -1;
}

TEST(GrowingLog, RecordsAppendedDuringTheScan) {
  TempDir work("growing");
  const fs::path log = work.path / "CALLERS.LOG";
  callers_log_gen::Options options;
  options.seed = 11;
  options.callers = kRecordsBefore;
  write_file(log, callers_log_gen::generate_string(options));
  write_file(work.path / "NUVIK.CFG",
             "Growing Board\r\nCALLERS.LOG\r\nDOW.ANS\r\nDOW.ASC\r\nDOW.RIP\r\nY\r\n");
  const std::int64_t quarter = static_cast<std::int64_t>(fs::file_size(log) / 4);

  // The BBS side: whole records at the end of the file, as fast as a busy board never writes.
  // Those of 12-31-99 come before and early in the scan; once the run has read a quarter of the
  // log (its cuts are planned by then, and its threads are at work on the segments) they are of
  // 01-01-00, which only reading on past the segments finds.
  const int writer = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  const std::string early = appended_records("12-31-99");
  const std::string late = appended_records("01-01-00");
  std::uint64_t appended = 0;
  bool write_failed = false;
  const auto append = [&](const std::string& chunk) {
    if (::write(writer, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
      write_failed = true;
    }
    appended += kRecordsPerWrite;
  };
  // The run surely starts on a growing file.
  append(early);
  const std::uint64_t before_run = appended;
  // Threads take the log as it is at the start, in segments of 1 MiB; the serial reader then
  // reads what was appended meanwhile.
  const int pid =
      spawn_detached(work.path, {}, kFaultsBinary, {{"NUVIK_SEGMENT_BYTES", "1048576"}});
  bool late_written = false;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (!late_written && bytes_read_by(pid) >= quarter) late_written = true;
    if (appended < kMostAppended && !write_failed) append(late_written ? late : early);
    std::this_thread::sleep_for(100us);
  }
  ::close(writer);
  ASSERT_FALSE(write_failed);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const BulletinTitles titles = read_plain_bulletin(read_file(work.path / "DOW.ASC"));
  // A record appended while the run read the log's end may be counted or not, or be cut short
  // (a caller line whose logon line came too late); every one from before the run counts.
  EXPECT_GE(titles.total, static_cast<std::int64_t>(kRecordsBefore + before_run));
  EXPECT_LE(titles.total, static_cast<std::int64_t>(kRecordsBefore + appended));
  // The run read on past what its threads took: the last date it names is that of the records
  // written while they were at work. Or none at all: a read may meet a write half done, and a
  // record whose logon line is cut off before " using Node " has no date (a caller line alone at
  // the end keeps the date before it, but a torn logon line is not one). The records before the
  // run and the log's own all have dates of their own, so a date that is none also shows that
  // the run read on into the appended records.
  ASSERT_TRUE(late_written);
  EXPECT_TRUE(titles.to_date == "01-01-00" || titles.to_date == "        ") << titles.to_date;
}

}  // namespace
}  // namespace e2e
