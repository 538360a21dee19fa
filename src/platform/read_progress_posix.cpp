// POSIX side of the reading progress: fstat and straight writes on descriptor 2.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/read_progress.h"

namespace nuvik::platform {

std::uint64_t open_file_size(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

bool write_standard_error(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace nuvik::platform
