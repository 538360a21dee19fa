// Injected faults, one table, through the fault-seam build of the program: read errors on the log
// (at the first line, in the middle, at the end), the log cut short under the scan, and on each
// bulletin in turn a full disk when its space is reserved, a write error, a disk that fills up
// half-way through a write, a failed sync, rename and close, for a bulletin replaced whole and
// for one written in place. Every fault shows its one message on row 7 between two bells and ends
// with 1, with and without a terminal; nothing that was on disk is lost, and no bulletin ever holds
// old bytes behind new ones.
#include <gtest/gtest.h>

#include "e2e/screen_checks.h"

namespace e2e {
namespace {

constexpr std::string_view kBulletins[] = {"DOW.ANS", "DOW.ASC", "DOW.RIP"};
constexpr std::string_view kOld = "the bulletin of last night\r\n";
// The causes the seam's faults give on standard error.
constexpr std::string_view kIoError = "Input/output error";
constexpr std::string_view kFull = "No space left on device";
constexpr std::string_view kCutShort = "the callers log was cut short during the scan";

// A log larger than the read buffer, so a read in the middle of it can fail.
fs::path big_log() { return sample_log("case0124"); }

void prepare(const fs::path& dir) {
  fs::copy_file(big_log(), dir / kLogName);
  write_file(dir / "NUVIK.CFG",
             settings_text(kLogName, kBulletins[0], kBulletins[1], kBulletins[2]));
  for (const std::string_view name : kBulletins) write_file(dir / name, kOld);
}

// What a run without faults writes.
Files fault_free_bulletins() {
  TempDir dir("faults-reference");
  prepare(dir.path);
  const RunResult run = run_detached(dir.path, {}, {}, kFaultsBinary);
  EXPECT_EQ(run.exit_code, 0);
  Files files;
  for (const std::string_view name : kBulletins) {
    files[std::string(name)] = read_file(dir.path / name);
  }
  return files;
}

// What the faulted bulletin holds afterwards; the others are always either all old (a read
// fault) or all new.
enum class Left {
  old,          // its old content, whole: nothing new reached it
  new_prefix,   // the start of the new bulletin and nothing after it
  new_content,  // the new bulletin, whole (the fault came after the last byte)
};

TEST(FaultMatrix, EachFaultIsReportedAndLosesNothing) {
  const Files fresh = fault_free_bulletins();
  struct Case {
    std::string fault;
    std::string_view verb;
    std::string_view path;  // the file shown in the message and faulted
    std::string_view kind;
    Left left;
    std::string_view cause;
    int cursor_row = kProgressRow + 1;  // where the run leaves the cursor: after the progress row
    std::string_view absent = {};       // a bulletin that is not there before the run
    bool in_segments = false;           // the log is read in segments on threads
    bool in_place = false;              // the bulletins have other hard links: written in place
  };
  std::vector<Case> cases = {
      // The first read takes the header line, before any bulletin is opened; the second comes
      // once the bulletins are open but not yet replaced, the third at the end of the log.
      {"read:CALLERS.LOG:1", "Reading", kLogName, "Input", Left::old, kIoError, kFailureRow + 1},
      {"read:CALLERS.LOG:2", "Reading", kLogName, "Input", Left::old, kIoError},
      {"read:CALLERS.LOG:3", "Reading", kLogName, "Input", Left::old, kIoError},
      // A bulletin that was not there is created at its open and stays empty: nothing replaces
      // anything after a read error.
      {"read:CALLERS.LOG:1", "Reading", kLogName, "Input", Left::old, kIoError, kFailureRow + 1,
       kBulletins[1]},
      {"read:CALLERS.LOG:2", "Reading", kLogName, "Input", Left::old, kIoError, kProgressRow + 1,
       kBulletins[1]},
      // The log cut short under the scan (a rotation, a BBS that starts it afresh): what was
      // counted is no longer the log, read in one pass or in segments alike.
      {"cut:CALLERS.LOG:2", "Reading", kLogName, "Input", Left::old, kCutShort},
      // In segments: cut while the segments are planned (the fourth read), and while they are
      // read (the 160th).
      {"cut:CALLERS.LOG:4",
       "Reading",
       kLogName,
       "Input",
       Left::old,
       kCutShort,
       kProgressRow + 1,
       {},
       true},
      {"cut:CALLERS.LOG:160",
       "Reading",
       kLogName,
       "Input",
       Left::old,
       kCutShort,
       kProgressRow + 1,
       {},
       true},
  };
  for (const std::string_view name : kBulletins) {
    const std::string at = std::string(name) + ":1";
    // A bulletin replaced whole: its new file beside it fails, and is removed; the old one stays
    // until the new one is complete and synced, and is renamed over.
    cases.push_back({"create:" + at, "Writing", name, "Output", Left::old, kFull});
    cases.push_back({"reserve:" + at, "Writing", name, "Output", Left::old, kFull});
    cases.push_back({"write:" + at, "Writing", name, "Output", Left::old, kIoError});
    cases.push_back({"short:" + at, "Writing", name, "Output", Left::old, kFull});
    cases.push_back({"fsync:" + at, "Writing", name, "Output", Left::old, kIoError});
    cases.push_back({"rename:" + at, "Writing", name, "Output", Left::old, kIoError});
    // A bulletin written in place: sized first, so a full disk loses nothing, and never left
    // with old bytes behind new ones.
    const Case in_place[] = {
        {"reserve:" + at, "Writing", name, "Output", Left::old, kFull},
        {"write:" + at, "Writing", name, "Output", Left::old, kIoError},
        {"short:" + at, "Writing", name, "Output", Left::new_prefix, kFull},
        {"close:" + at, "Writing", name, "Output", Left::new_content, kIoError},
    };
    for (Case c : in_place) {
      c.in_place = true;
      cases.push_back(c);
    }
  }
  // Only the first bulletin that could not be written is reported; the second keeps its old
  // content all the same.
  cases.push_back(
      {"write:DOW.ANS:1,reserve:DOW.RIP:1", "Writing", "DOW.ANS", "Output", Left::old, kIoError});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault + (c.absent.empty() ? "" : ", without " + std::string(c.absent)) +
                 (c.in_place ? ", in place" : ""));
    TerminalOptions options;
    options.binary = kFaultsBinary;
    options.env["NUVIK_FAULT"] = c.fault;
    if (c.in_segments) options.env["NUVIK_SEGMENT_BYTES"] = "4096";
    const auto setup = [&](const fs::path& dir) {
      prepare(dir);
      if (!c.absent.empty()) fs::remove(dir / c.absent);
      if (c.in_place) {
        fs::create_directory(dir / "links");
        for (const std::string_view name : kBulletins) {
          fs::create_hard_link(dir / name, dir / "links" / name);
        }
      }
    };
    const Outcome outcome =
        run_both_ways(setup, options, failure_log(c.verb, c.path, c.kind, c.cause));
    RowMap rows{{kFailureRow, centered_failure_row(c.verb, c.path, c.kind)}};
    if (c.cursor_row > kProgressRow) {
      // How far the progress got depends on where the fault came; only its place is fixed. In
      // segments nothing may have been merged yet.
      const std::string progress = outcome.terminal.row_text(kProgressRow);
      EXPECT_TRUE(progress.starts_with(c.in_segments ? "    Processing Caller "
                                                     : "    Processing Caller #"))
          << progress;
      rows[kProgressRow] = progress;
    }
    expect_failure(outcome.terminal, rows, c.cursor_row);
    const bool read_fault = c.kind == "Input";
    // No new file is left beside a bulletin, whatever failed.
    for (const auto& [name, content] : outcome.files) {
      EXPECT_EQ(name.find(".nuvik-"), std::string::npos) << "left behind: " << name;
    }
    for (const std::string_view name : kBulletins) {
      SCOPED_TRACE(std::string(name));
      if (name == c.absent) {
        // Made empty by its open, once the bulletins are opened; never made when the header
        // line could not be read.
        const auto made = outcome.files.find(std::string(name));
        if (c.fault == "read:CALLERS.LOG:1") {
          EXPECT_EQ(made, outcome.files.end()) << "a bulletin was made before the header was read";
        } else {
          ASSERT_NE(made, outcome.files.end());
          EXPECT_EQ(made->second, "") << "a bulletin that was not there is left empty";
        }
        continue;
      }
      const std::string& now = outcome.files.at(std::string(name));
      const std::string& full = fresh.at(std::string(name));
      const bool faulted = c.fault.find(name) != std::string::npos;
      const Left left = read_fault || faulted ? c.left : Left::new_content;
      switch (left) {
        case Left::old:
          EXPECT_EQ(now, kOld) << byte_diff(std::string(kOld), now);
          break;
        case Left::new_prefix:
          EXPECT_LT(now.size(), full.size());
          EXPECT_FALSE(now.empty()) << "half a write went out";
          EXPECT_EQ(full.substr(0, now.size()), now) << byte_diff(full.substr(0, now.size()), now);
          break;
        case Left::new_content:
          EXPECT_EQ(now, full) << byte_diff(full, now);
          break;
      }
    }
  }
}

// A bulletin's new file that fails to close once it is synced and renamed over the bulletin is
// no failure: the new bulletin is on the disk whole, and the run ends well.
TEST(FaultMatrix, CloseAfterTheRenameLosesNothing) {
  const Files fresh = fault_free_bulletins();
  TempDir dir("faults-close");
  prepare(dir.path);
  const RunResult run =
      run_detached(dir.path, {}, {{"NUVIK_FAULT", "close:DOW.ASC:1"}}, kFaultsBinary);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  for (const std::string_view name : kBulletins) {
    EXPECT_EQ(byte_diff(fresh.at(std::string(name)), read_file(dir.path / name)), "") << name;
  }
}

// A new bulletin shorter than the old one is written over it in place, and the file ends where
// the new content does.
TEST(FaultMatrix, ShorterBulletinLeavesNoOldTail) {
  const Files fresh = fault_free_bulletins();
  TempDir dir("faults-shorter");
  prepare(dir.path);
  const std::string long_old(20000, 'x');
  for (const std::string_view name : kBulletins) write_file(dir.path / name, long_old);
  EXPECT_EQ(run_detached(dir.path, {}, {}, kFaultsBinary).exit_code, 0);
  for (const std::string_view name : kBulletins) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(byte_diff(fresh.at(std::string(name)), read_file(dir.path / name)), "");
  }
}

}  // namespace
}  // namespace e2e
