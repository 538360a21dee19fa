/*
 * Asks the kernel about the process and its open files, turning failure into a plain fallback: an
 * empty view, one processor or false.
 */
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/process.h"

namespace nuvik::platform {

std::string_view current_directory(std::span<char> buffer) {
  // A path that does not fit with its terminator makes getcwd fail, so none comes back cut short.
  if (buffer.empty() || ::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return {buffer.data()};
}

int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

bool regular_file_length(int fd, std::uint64_t& length) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  length = static_cast<std::uint64_t>(info.st_size);
  return true;
}

void ignore_write_signals() {
  // With both ignored, the write itself fails, with EPIPE or EFBIG.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void exit_process(int exit_code) {
#ifdef NUVIK_FUZZING
  throw ProcessEnded{exit_code};
#else
  // Flushes stdio and runs exit handlers, but callers' local objects are not destroyed.
  std::exit(exit_code);
#endif
}

}  // namespace nuvik::platform
