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
#include "platform/path_parts.h"
#include "platform/posix_files.h"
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

FileIdentity identity_of(const struct stat& info) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  identity.known = true;
  identity.regular = S_ISREG(info.st_mode);
  return identity;
}

bool fail(FileHandle& file, int error) {
  file.error = error;
  return false;
}

// Closes a descriptor that is not handed out, keeping the error that made it unusable.
bool fail_and_close(FileHandle& file, int fd, int error) {
  ::close(fd);
  return fail(file, error);
}

// O_NONBLOCK keeps a FIFO from stalling the open; it is cleared again for the reads and writes.
bool finish_open(int fd, std::string_view path, FileHandle& file) {
  struct stat info {};
  if (fd < 0) return fail(file, errno);
  if (::fstat(fd, &info) != 0) return fail_and_close(file, fd, errno);
  if (S_ISDIR(info.st_mode)) return fail_and_close(file, fd, EISDIR);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail_and_close(file, fd, errno);
  }
  file.fd = fd;
  // Devices, FIFOs and sockets have no length to cut; only a regular file is ever truncated.
  file.is_device = !S_ISREG(info.st_mode);
  file.identity = identity_of(info);
  file.error = 0;
  fault_seam_opened(fd, path);
  return true;
}

bool open_for_reading(std::string_view path, FileHandle& file) {
  PathBuffer c_path;
  if (!to_c_path(path, c_path))
    return fail(file, path.size() >= c_path.size() ? ENAMETOOLONG : EINVAL);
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

int truncate_retrying(int fd, off_t length) {
  for (;;) {
    const int result = ::ftruncate(fd, length);
    if (result == 0 || errno != EINTR) return result;
  }
}

}  // namespace

bool open_plain_read(std::string_view path, FileHandle& file) {
  return open_for_reading(path, file);
}

bool open_shared_log(std::string_view path, FileHandle& file) {
  return open_for_reading(path, file);
}

bool open_exclusive_bulletin(std::string_view path, FileHandle& file) {
  file.held_elsewhere = false;
  PathBuffer c_path;
  if (!to_c_path(path, c_path))
    return fail(file, path.size() >= c_path.size() ? ENAMETOOLONG : EINVAL);
  const int fd =
      open_retrying(c_path.data(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (!finish_open(fd, path, file)) return false;
  // A device or a FIFO has no content for another program to see half-written, and /dev/null is
  // shared by every program on the machine: only a regular file is held.
  if (!file.is_device && !hold_exclusively(file)) {
    ::close(file.fd);
    file.fd = -1;
    return false;
  }
  return true;
}

bool hold_exclusively(FileHandle& file) {
  file.held_elsewhere = false;
  if (lock_exclusively(file.fd)) return true;
  const int error = errno;
  file.held_elsewhere = error == EAGAIN || error == EACCES || error == EWOULDBLOCK;
  return fail(file, error);
}

bool identify_path(std::string_view path, FileIdentity& identity) {
  PathBuffer c_path;
  struct stat info {};
  if (!to_c_path(path, c_path) || ::stat(c_path.data(), &info) != 0) return false;
  identity = identity_of(info);
  return true;
}

BulletinProbe probe_bulletin(std::string_view path) {
  BulletinProbe probe;
  PathBuffer c_path;
  if (!to_c_path(path, c_path)) {
    probe.error = path.size() >= c_path.size() ? ENAMETOOLONG : EINVAL;
    return probe;
  }
  struct stat info {};
  if (::stat(c_path.data(), &info) == 0) {
    probe.exists = true;
    probe.identity = identity_of(info);
    probe.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
    probe.others_may_read = (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
    probe.is_directory = S_ISDIR(info.st_mode);
    probe.is_device = !S_ISREG(info.st_mode) && !probe.is_directory;
    probe.writable = ::access(c_path.data(), W_OK) == 0;
    if (!S_ISREG(info.st_mode)) return probe;
    // Ask the locks without taking one that another program could see: a read-only open holds
    // nothing, an open-file-description query takes nothing, and a flock taken and given back at
    // once changes nothing.
    const int fd = open_retrying(c_path.data(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return probe;
    probe.held_elsewhere = held_by_another(fd);
    ::close(fd);
    return probe;
  }
  if (errno != ENOENT) {
    probe.error = errno;
    return probe;
  }
  // A missing bulletin is made where its path leads: an open follows a link to nothing and
  // creates the file it names, with 0666 less the umask.
  probe.permissions = new_file_permissions();
  probe.others_may_read = (probe.permissions & (S_IRGRP | S_IROTH)) != 0;
  probe.made_at = std::string(path);
  (void)follow_links_to_nothing(probe.made_at);
  PathBuffer c_directory;
  if (!to_c_path(directory_of(probe.made_at), c_directory)) return probe;
  probe.directory_exists = ::stat(c_directory.data(), &info) == 0 && S_ISDIR(info.st_mode);
  probe.directory_writable = probe.directory_exists && ::faccessat(AT_FDCWD, c_directory.data(),
                                                                   W_OK | X_OK, AT_EACCESS) == 0;
  return probe;
}

FileIdentity identity_of_descriptor(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? identity_of(info) : FileIdentity{};
}

bool held_by_another(int fd) {
  struct flock whole_file {};
  whole_file.l_type = F_WRLCK;
  whole_file.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &whole_file) == 0 && whole_file.l_type != F_UNLCK) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  ::flock(fd, LOCK_UN);
  return false;
}

std::uint32_t new_file_permissions() {
  // The umask can only be read by setting it: put straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<std::uint32_t>(0666 & ~mask);
}

bool follow_links_to_nothing(std::string& path) {
  // As many links as the system itself follows before it gives up.
  constexpr int kMostLinks = 40;
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) >= target.size()) {
      errno = ENAMETOOLONG;  // the link changed while it was read
      return false;
    }
    target.resize(static_cast<std::size_t>(length));
    const std::string_view directory = directory_of(path);
    path = target.starts_with('/') || path.find('/') == std::string::npos
               ? target
               : std::string(directory) + (directory == "/" ? "" : "/") + target;
  }
  errno = ELOOP;
  return false;
}

SizeResult size_bulletin(FileHandle& file, std::uint64_t length) {
  if (!file.is_open()) return SizeResult::failed;
  if (file.is_device) return SizeResult::ready;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    file.error = errno;
    return SizeResult::failed;
  }
  const auto old_length = static_cast<std::uint64_t>(info.st_size);
  const auto wanted = static_cast<off_t>(length);
  file.old_length = old_length;
  file.shrunk = false;
  if (length < old_length) {
    // Overwriting blocks the file already has needs no new space; only the tail is given back.
    if (truncate_retrying(file.fd, wanted) != 0) {
      file.error = errno;
      return SizeResult::failed;
    }
    file.shrunk = true;
  } else if (length > old_length) {
    const int result = fault_seam_fallocate(file.fd, wanted);
    if (result != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
      const int error = errno;
      // A reservation that failed half-way may have moved the end; the old bytes are untouched.
      struct stat after {};
      if (::fstat(file.fd, &after) == 0 && after.st_size != info.st_size) {
        (void)truncate_retrying(file.fd, info.st_size);
      }
      file.error = error;
      return error == ENOSPC || error == EDQUOT ? SizeResult::no_space : SizeResult::failed;
    }
    // A file system that cannot reserve is simply written, the old way.
  }
  if (::lseek(file.fd, 0, SEEK_SET) != 0) {
    file.error = errno;
    return SizeResult::failed;
  }
  return SizeResult::ready;
}

void end_failed_bulletin(FileHandle& file, std::uint64_t written) {
  if (!file.is_open() || file.is_device) return;
  const std::uint64_t end = written == 0 && !file.shrunk ? file.old_length : written;
  (void)truncate_retrying(file.fd, static_cast<off_t>(end));
}

bool set_file_offset(int fd, std::uint64_t offset, int& error) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
  error = errno;
  return false;
}

bool close_file(FileHandle& file) {
  if (!file.is_open()) return true;
  const int fd = file.fd;
  file.fd = -1;
  // A close interrupted by a signal has still released the descriptor on Linux; retrying
  // could close a descriptor opened meanwhile.
  const int result = fault_seam_close(fd);
  if (result == 0 || errno == EINTR) return true;
  file.error = errno;
  return false;
}

std::string_view error_text(int error) { return std::strerror(error); }

}  // namespace nuvik::platform
