// Injected faults, one at a time, through the fault-seam build of the program: a read error on the
// log (at the first line and in the middle), and a short write, a failed flush and a failed close
// on each bulletin in turn. Every fault shows its one message on row 7 between two bells and ends
// with 1; nothing that was on disk is lost, and no bulletin mixes old and new content.
#include <gtest/gtest.h>

#include "e2e/screen_checks.h"

namespace e2e {
namespace {

constexpr std::string_view kBulletins[] = {"DOW.ANS", "DOW.ASC", "DOW.RIP"};
constexpr std::string_view kOld = "the bulletin of last night\r\n";

// A log larger than the read buffer, so a read in the middle of it can fail.
fs::path big_log() { return sample_log("case0124"); }

struct Workspace {
  TempDir dir{"faults"};
  Workspace() {
    fs::copy_file(big_log(), dir.path / kLogName);
    write_file(dir.path / "NUVIK.CFG",
               settings_text(kLogName, kBulletins[0], kBulletins[1], kBulletins[2]));
    for (const std::string_view name : kBulletins) write_file(dir.path / name, kOld);
  }
};

// What a run without faults writes.
std::map<std::string, std::string> fault_free_bulletins() {
  Workspace work;
  const RunResult run = run_detached(work.dir.path, {}, {}, kFaultsBinary);
  EXPECT_EQ(run.exit_code, 0);
  std::map<std::string, std::string> files;
  for (const std::string_view name : kBulletins) {
    files[std::string(name)] = read_file(work.dir.path / name);
  }
  return files;
}

std::string message_row(std::string_view verb, std::string_view path, std::string_view kind) {
  const std::string message = failure_message(verb, path, kind);
  return screen_row(40 - static_cast<int>(message.size()) / 2, message);
}

TEST(FaultMatrix, EachFaultIsReportedAndLosesNothing) {
  const auto fresh = fault_free_bulletins();
  enum class Expect { all_old, faulted_cut_rest_new };
  struct Case {
    std::string fault;
    std::string_view verb;
    std::string_view path;  // shown in the message
    std::string_view kind;
    Expect files;
  };
  std::vector<Case> cases = {
      {"read:CALLERS.LOG:1", "Reading", kLogName, "Input", Expect::all_old},
      {"read:CALLERS.LOG:2", "Reading", kLogName, "Input", Expect::all_old},
  };
  for (const std::string_view name : kBulletins) {
    for (const char* call : {"short", "write", "close"}) {
      cases.push_back({std::string(call) + ":" + std::string(name) + ":1", "Writing", name,
                       "Output", Expect::faulted_cut_rest_new});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Workspace work;
    TerminalOptions options;
    options.binary = kFaultsBinary;
    options.env["NUVIK_FAULT"] = c.fault;
    const TerminalRun run = run_in_terminal(work.dir.path, options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.bells, 2);
    EXPECT_EQ(run.row_text(kFailureRow), message_row(c.verb, c.path, c.kind));
    for (const std::string_view name : kBulletins) {
      SCOPED_TRACE(std::string(name));
      const std::string now = read_file(work.dir.path / name);
      const std::string& full = fresh.at(std::string(name));
      if (c.files == Expect::all_old) {
        EXPECT_EQ(now, kOld) << "an incomplete tally must not replace a bulletin";
      } else if (name == c.path) {
        // Cut before it was written: what is there is the start of the new bulletin, never old.
        EXPECT_EQ(full.substr(0, now.size()), now) << byte_diff(full.substr(0, now.size()), now);
        if (c.fault.starts_with("close")) {
          EXPECT_EQ(now, full) << "a failed close comes after every byte was written";
        }
      } else {
        EXPECT_EQ(now, full) << "the other bulletins are written in full\n" << byte_diff(full, now);
      }
    }
  }
}

}  // namespace
}  // namespace e2e
