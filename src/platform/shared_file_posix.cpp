// POSIX side of the shared file opening. DOS share modes become locks that other Linux programs
// honour: open-file-description locks (what DOS emulators and multi-node BBS software use) and
// flock; on Linux the two kinds do not see each other, so a bulletin takes both.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/fault_seam.h"
#include "platform/shared_file.h"

namespace nuvik::platform {
namespace {

using PathBuffer = std::array<char, PATH_MAX>;

// A path as open() needs it. A NUL inside would make open() see a shorter, different path
// from the one the failure message shows, so such a path cannot be opened.
bool to_c_path(std::string_view path, PathBuffer& out) {
  if (path.size() >= out.size() || path.find('\0') != std::string_view::npos) return false;
  std::memcpy(out.data(), path.data(), path.size());
  out[path.size()] = '\0';
  return true;
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// O_NONBLOCK keeps a FIFO from stalling the open; it is cleared again for the reads and writes.
bool finish_open(int fd, std::string_view path, FileHandle& file) {
  struct stat info {};
  if (fd < 0) return false;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  file.fd = fd;
  // Devices, FIFOs and sockets have no length to cut; only a regular file is ever truncated.
  file.is_device = !S_ISREG(info.st_mode);
  fault_seam_opened(fd, path);
  return true;
}

bool open_for_reading(std::string_view path, FileHandle& file) {
  PathBuffer c_path;
  if (!to_c_path(path, c_path)) return false;
  const int fd = open_retrying(c_path.data(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  return finish_open(fd, path, file);
}

// Both kinds of exclusive lock, without waiting: a holder of either kind is another program
// using the bulletin right now.
bool lock_exclusively(int fd) {
  struct flock whole_file {};
  whole_file.l_type = F_WRLCK;
  whole_file.l_whence = SEEK_SET;
  whole_file.l_start = 0;
  whole_file.l_len = 0;  // to the end of the file, however far it grows
  if (::fcntl(fd, F_OFD_SETLK, &whole_file) != 0) return false;
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

bool open_plain_read(std::string_view path, FileHandle& file) {
  return open_for_reading(path, file);
}

bool open_shared_log(std::string_view path, FileHandle& file) {
  return open_for_reading(path, file);
}

bool open_exclusive_bulletin(std::string_view path, FileHandle& file) {
  PathBuffer c_path;
  if (!to_c_path(path, c_path)) return false;
  const int fd =
      open_retrying(c_path.data(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (!finish_open(fd, path, file)) return false;
  // A device or a FIFO has no content for another program to see half-written, and /dev/null is
  // shared by every program on the machine: only a regular file is held.
  if (!file.is_device && !lock_exclusively(file.fd)) {
    ::close(file.fd);
    file.fd = -1;
    return false;
  }
  return true;
}

bool cut_bulletin(FileHandle& file) {
  if (!file.is_open()) return false;
  if (file.is_device) return true;
  for (;;) {
    if (::ftruncate(file.fd, 0) == 0) break;
    if (errno != EINTR) return false;
  }
  // Writes start at the front again, whatever was read or written before.
  return ::lseek(file.fd, 0, SEEK_SET) == 0 || errno == ESPIPE;
}

bool close_file(FileHandle& file) {
  if (!file.is_open()) return true;
  const int fd = file.fd;
  file.fd = -1;
  // A close interrupted by a signal has still released the descriptor on Linux; retrying
  // could close a descriptor opened meanwhile.
  const int result = fault_seam_close(fd);
  return result == 0 || errno == EINTR;
}

}  // namespace nuvik::platform
