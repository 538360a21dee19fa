/*
 * Runs the program in child processes and gives tests the files and comparisons around such runs.
 * run_detached does a whole run: it forks, exec_words replaces the child with the command from
 * program_words, drain_until collects both output pipes, and waitpid gives the exit code.
 * spawn_detached returns while the program runs, and its pid goes to wait_for_exit later. A failed
 * pipe or fork throws in the test process; a failed chdir or exec ends the child with 126 or 127.
 */
#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

// POSIX leaves this declaration to the program. execve is handed this array, so variables set with
// setenv in the child reach the program.
extern char** environ;

namespace e2e {

// Splits at blanks, with no quoting: "/usr/bin/valgrind -q" gives two words. The first must be a
// path, because execve does not search PATH.
std::vector<std::string> tool_wrapper() {
  std::vector<std::string> words;
  const char* setting = std::getenv("NUVIK_E2E_WRAPPER");
  std::istringstream parts(setting == nullptr ? "" : setting);
  for (std::string word; parts >> word;) words.push_back(word);
  return words;
}

TempDir::TempDir(std::string_view tag) {
  std::string pattern =
      (fs::temp_directory_path() / ("nuvik-" + std::string(tag) + "-XXXXXX")).string();
  // mkdtemp writes the real name over the X's, so pattern is the folder's path from here on.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder on the next increment, so the rights must be added before that.
    if (it->is_directory(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void copy_tree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else {
      write_file(target, read_file(entry.path()));
    }
  }
}

// fds[i] feeds sinks[i], so both spans need the same length. Reading them all in one loop keeps
// the child from blocking on a full pipe while the test waits on another. Returns true once every
// descriptor has ended and false at the deadline, with what was read so far in the sinks; closing
// stays with the caller.
bool drain_until(std::span<const int> fds, std::span<std::string* const> sinks,
                 std::chrono::steady_clock::time_point deadline) {
  std::vector<pollfd> polls;
  for (const int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
  std::size_t open_count = polls.size();
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The cap makes the value fit an int even with a deadline of time_point::max(); after a minute
    // without data the loop polls again.
    const auto wait_ms = static_cast<int>(std::min<long long>(left.count(), 60'000));
    if (::poll(polls.data(), polls.size(), wait_ms) < 0) continue;
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(polls[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of file, or an error other than an interruption, such as EIO from a terminal whose
        // other side has closed. poll skips negative descriptors, so the index still matches the
        // sink.
        polls[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

std::vector<std::string> program_words(const fs::path& binary, const std::vector<std::string>& args,
                                       const std::vector<std::string>& before) {
  std::vector<std::string> words(before);
  for (std::string& word : tool_wrapper()) words.push_back(std::move(word));
  words.push_back(binary.string());
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// For the child after fork: it does not return. argv points into words, so they must stay
// unchanged up to execve. If that fails, _exit leaves without running the cleanup copied from the
// test process.
void exec_words(std::vector<std::string>& words) {
  // A test runner started in the background by a script (or under nohup) inherits SIGINT, SIGQUIT
  // and SIGHUP ignored, and a program keeps an ignored signal ignored: give every run the
  // dispositions of a run from a shell prompt, so that the signals a test sends arrive.
  for (const int signal_number :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTTOU, SIGTTIN, SIGTSTP}) {
    ::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execve(argv[0], argv.data(), environ);
  ::_exit(127);
}

void expect_command_case(const RunResult& run, const CommandCase& c) {
  EXPECT_EQ(run.exit_code, c.exit_code);
  if (c.out.empty()) {
    EXPECT_EQ(run.out, "") << "nothing on standard output";
  } else {
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out.substr(0, 200);
  }
  EXPECT_EQ(run.err, c.err);
}

RunResult run_detached(const fs::path& cwd, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const fs::path& binary,
                       const std::vector<std::string>& before) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();
    const int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], null_in}) ::close(fd);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> words = program_words(binary, args, before);
    exec_words(words);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  RunResult result;
  // No deadline of its own: the test's own timeout stops a run that hangs.
  const std::array<int, 2> fds{out_pipe[0], err_pipe[0]};
  const std::array<std::string*, 2> sinks{&result.out, &result.err};
  // End of file comes when the last write end closes, which is why the parent closed its own
  // copies above.
  drain_until(fds, sinks, std::chrono::steady_clock::time_point::max());
  for (const int fd : fds) ::close(fd);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  // Death by a signal becomes 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

int spawn_detached(const fs::path& cwd, const std::vector<std::string>& args,
                   const fs::path& binary, const std::map<std::string, std::string>& env) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    const int null_fd = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null_fd, fd);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    // No wrapper: the pid returned must be the program's own, for the signals the test sends.
    std::vector<std::string> words{binary.string()};
    words.insert(words.end(), args.begin(), args.end());
    exec_words(words);
  }
  return child;
}

// The pid must be a child not yet waited for, since the loop repeats on every failure of waitpid.
int wait_for_exit(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Asks whether a write lock on the whole file (l_len 0 means up to its end) would conflict,
// without taking one; a read lock conflicts too. F_UNLCK comes back when nothing is in the way. A
// lock held through another open of the file in this same process counts as well, and a file that
// cannot be opened gives false.
bool is_locked_elsewhere(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

std::string byte_diff(std::string_view expected, std::string_view got) {
  if (expected == got) return {};
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  // Up to 16 equal bytes lead in: a difference at byte 100 shows bytes 84 to 131, one at byte 5
  // starts at 0.
  const std::size_t from = at >= 16 ? at - 16 : 0;
  auto show = [&](std::string_view side) {
    std::ostringstream line;
    for (std::size_t i = from; i < side.size() && i < from + 48; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(side[i]));
      // The brackets mark the differing byte. A side that ends early has none: "AB" against "ABC"
      // marks 43 in the longer one.
      line << (i == at ? "[" : "") << hex << (i == at ? "]" : "") << ' ';
    }
    line << " |";
    for (std::size_t i = from; i < side.size() && i < from + 48; ++i) {
      const auto c = static_cast<unsigned char>(side[i]);
      line << (c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
    }
    return line.str();
  };
  std::ostringstream report;
  report << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
         << got.size() << ")\n  expected: " << show(expected) << "\n  got:      " << show(got);
  return report.str();
}

}  // namespace e2e
