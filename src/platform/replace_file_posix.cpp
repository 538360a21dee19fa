#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/replace_file.h"

namespace nuvik::platform {
namespace {

// Names tried for the temporary file before giving up: only another run with the same process
// id, or files left by a run that was killed, can hold them.
constexpr int kTemporaryAttempts = 100;
// Links followed from a name to nothing before giving up, as the system's own ELOOP limit does.
constexpr int kMaxLinks = 40;

ReplaceResult failed(int error) { return ReplaceResult{false, error}; }

// Every byte, however many calls it takes; false with errno set on failure.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A device or FIFO takes the bytes as they come and is never removed or replaced.
ReplaceResult write_in_place(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed(errno);
  const bool written = write_all(fd, bytes);
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) return failed(written ? errno : saved);
  return ReplaceResult{true, 0};
}

// The standard descriptor (1 or 2) open on the file `named` describes, or -1.
int standard_descriptor_for(const struct stat& named) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open_file {};
    if (::fstat(fd, &open_file) == 0 && open_file.st_dev == named.st_dev &&
        open_file.st_ino == named.st_ino) {
      return fd;
    }
  }
  return -1;
}

// Where a chain of symbolic links that ends at no file leads: the name a new file takes.
bool end_of_dangling_links(std::string& path) {
  for (int link = 0; link < kMaxLinks; ++link) {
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
    path = target.starts_with('/') ? target : directory_of(path) + target;
  }
  errno = ELOOP;
  return false;
}

// A new file beside `target`, on its file system (so the rename is atomic), under a name no
// other run holds (O_EXCL) and that no link can redirect (O_NOFOLLOW).
int make_temporary(const std::string& target, std::string& temporary) {
  const std::string directory = directory_of(target);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary =
        directory + ".nuvik-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The new file takes the old one's permission bits; its owner too when the process may give it
// (root may; another user only keeps his own), so that a page a web server could read stays
// readable to it.
bool take_old_attributes(int fd, const struct stat* old) {
  if (old == nullptr) return true;
  if (::fchmod(fd, old->st_mode & 07777) != 0) return false;
  struct stat made {};
  if (::fstat(fd, &made) == 0 && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)) {
    (void)::fchown(fd, old->st_uid, old->st_gid);
    // fchown may clear set-id bits: give them back when it did.
    (void)::fchmod(fd, old->st_mode & 07777);
  }
  return true;
}

// The rename is on disk only once the directory is: flushed as far as the file system can. The
// file is replaced by then, so a failure here is no reason to report the old one kept.
void flush_directory(const std::string& target) {
  const std::string directory = directory_of(target);
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  (void)::close(fd);
}

ReplaceResult replace_regular(const std::string& target, const struct stat* old,
                              std::string_view bytes) {
  if (old != nullptr && ::access(target.c_str(), W_OK) != 0) return failed(errno);
  std::string temporary;
  const int fd = make_temporary(target, temporary);
  if (fd < 0) return failed(errno);
  bool done = take_old_attributes(fd, old) && write_all(fd, bytes) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && done) {
    done = false;
    saved = errno;
  }
  if (done && ::rename(temporary.c_str(), target.c_str()) != 0) {
    done = false;
    saved = errno;
  }
  if (!done) {
    ::unlink(temporary.c_str());
    return failed(saved);
  }
  flush_directory(target);
  return ReplaceResult{true, 0};
}

}  // namespace

ReplaceResult replace_file(std::string_view path, std::string_view bytes) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return failed(EINVAL);
  std::string target(path);
  struct stat named {};
  if (::stat(target.c_str(), &named) != 0) {
    if (errno != ENOENT) return failed(errno);
    // Nothing there yet, or a link to nothing: the new file goes where the links end.
    if (!end_of_dangling_links(target)) return failed(errno);
    return replace_regular(target, nullptr, bytes);
  }
  if (S_ISDIR(named.st_mode)) return failed(EISDIR);
  if (const int standard = standard_descriptor_for(named); standard >= 0) {
    return write_all(standard, bytes) ? ReplaceResult{true, 0} : failed(errno);
  }
  if (!S_ISREG(named.st_mode)) return write_in_place(target, bytes);
  struct stat link {};
  if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (resolved == nullptr) return failed(errno);
    target = resolved;
    std::free(resolved);
  }
  return replace_regular(target, &named, bytes);
}

}  // namespace nuvik::platform
