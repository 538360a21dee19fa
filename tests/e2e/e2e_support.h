// Shared pieces of the end-to-end tests: temp directories, whole-file reads and writes, running
// the real binary detached from any terminal, and a readable byte diff for mismatches.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// The program under test and the source tree, as the build configured them.
inline const fs::path kBinary = NUVIK_BINARY;
// The same program built with the fault seam: NUVIK_FAULT="<call>:<path>:<n>[,...]" makes the
// n-th read, write or close (or "short" write) on the file opened as <path> fail.
inline const fs::path kFaultsBinary = NUVIK_FAULTS_BINARY;
inline const fs::path kSourceDir = NUVIK_SOURCE_DIR;

// Words to run the binary through, from NUVIK_E2E_WRAPPER (split at spaces): the memcheck run
// of the suite sets it to valgrind, so every run of the real program is checked too.
std::vector<std::string> tool_wrapper();

// The command line of one run: `before` (e.g. setpriv), the tool wrapper's words, the binary
// and its arguments.
std::vector<std::string> program_words(const fs::path& binary, const std::vector<std::string>& args,
                                       const std::vector<std::string>& before = {});
// In a forked child: replaces the process with the command line, every signal handled as from a
// shell prompt; exit code 127 when it cannot.
[[noreturn]] void exec_words(std::vector<std::string>& words);

// A fresh empty directory under the system temp dir; removed by ~TempDir.
struct TempDir {
  fs::path path;
  explicit TempDir(std::string_view tag);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

void write_file(const fs::path& path, std::string_view bytes);
std::string read_file(const fs::path& path);
// Copies a directory tree; the copies are writable by their owner whatever the source mode.
void copy_tree(const fs::path& from, const fs::path& to);

struct RunResult {
  int exit_code = -1;  // 128 + signal number when a signal ended it
  std::string out;     // standard output
  std::string err;     // standard error
};

// One row of a command-line table: the arguments and what the run must give.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string out;  // what standard output starts with; empty: standard output stays empty
  std::string err;  // standard error, whole
};
// Checks a run against its row.
void expect_command_case(const RunResult& run, const CommandCase& c);

// Runs the binary in `cwd` with `args` in a new session (no controlling terminal), standard input
// from /dev/null. `env` adds or replaces environment variables; `before` goes in front of the
// command line, as in program_words.
RunResult run_detached(const fs::path& cwd, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {},
                       const fs::path& binary = kBinary,
                       const std::vector<std::string>& before = {});

// Starts the binary like run_detached but returns at once with its process id; standard output
// and error go to /dev/null. wait_for_exit gives the exit code (128 + signal number).
int spawn_detached(const fs::path& cwd, const std::vector<std::string>& args,
                   const fs::path& binary = kBinary,
                   const std::map<std::string, std::string>& env = {});
int wait_for_exit(int pid);

// True when another process holds a lock on the file that would stop a bulletin open (an
// open-file-description or POSIX write lock); asks without taking one.
bool is_locked_elsewhere(const fs::path& path);

// Reads every descriptor until each reaches its end or fails (a terminal's side reads EIO once
// the last slave descriptor is gone), appending what it gives to its sink; false when the
// deadline passes first. The descriptors stay open.
bool drain_until(std::span<const int> fds, std::span<std::string* const> sinks,
                 std::chrono::steady_clock::time_point deadline);

// Empty when equal; otherwise the first differing offset with both sides in hex and text.
std::string byte_diff(std::string_view expected, std::string_view got);

}  // namespace e2e
