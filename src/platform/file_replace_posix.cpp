// POSIX side of replacing a file whole: mkostemp beside the target, the old file's mode, owner,
// group and extended attributes given to the new one, fsync, rename, and an fsync of the
// directory so that the rename itself survives a power cut.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fault_seam.h"
#include "platform/file_replace.h"
#include "platform/write_fully.h"

namespace nuvik::platform {
namespace {

constexpr std::string_view kNewFileMark = ".nuvik-";
constexpr std::string_view kUniqueLetters = "XXXXXX";  // mkostemp's six
// The name of a new file beside `name`: a dot (no BBS lists it), the name, the mark, six letters.
constexpr std::size_t kNewNameExtra = 1 + kNewFileMark.size() + kUniqueLetters.size();
// The most extended attributes' names and values copied to a new file, in bytes each.
constexpr std::size_t kMostAttributeBytes = 64 * 1024;

std::string directory_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_new_file_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `entry` is exactly the name of a new file beside `name`.
bool is_new_file_name(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + kNewNameExtra || entry.front() != '.') return false;
  std::string_view rest = entry.substr(1);
  if (!rest.starts_with(name)) return false;
  rest.remove_prefix(name.size());
  if (!rest.starts_with(kNewFileMark)) return false;
  rest.remove_prefix(kNewFileMark.size());
  for (const char c : rest) {
    if (!is_new_file_letter(c)) return false;
  }
  return true;
}

bool in_my_groups(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int k = 0; k < got; ++k) {
    if (groups[static_cast<std::size_t>(k)] == group) return true;
  }
  return false;
}

// What of an existing regular file's place keeps a new file from taking it unseen.
InPlaceReason judge_existing(const struct stat& file, std::string_view target) {
  if (!S_ISREG(file.st_mode)) return InPlaceReason::not_regular;
  if (file.st_nlink > 1) return InPlaceReason::hard_links;
  const std::string directory = directory_of(target);
  struct stat place {};
  if (::stat(directory.c_str(), &place) != 0 || ::access(directory.c_str(), W_OK | X_OK) != 0) {
    return InPlaceReason::directory_not_writable;
  }
  const uid_t me = ::geteuid();
  if ((place.st_mode & S_ISVTX) != 0 && place.st_uid != me) {
    return InPlaceReason::sticky_directory;
  }
  if (me != 0 && (file.st_uid != me || !in_my_groups(file.st_gid))) {
    return InPlaceReason::owner_or_group;
  }
  if (name_of(target).size() + kNewNameExtra > NAME_MAX) return InPlaceReason::name_too_long;
  return InPlaceReason::none;
}

// Copies every extended attribute (ACLs among them) of `from` to `to`; false when one cannot be.
bool copy_attributes(int from, int to) {
  const ssize_t listed = ::flistxattr(from, nullptr, 0);
  if (listed == 0) return true;
  if (listed < 0) return errno == ENOTSUP;  // a file system without them has none to lose
  if (static_cast<std::size_t>(listed) > kMostAttributeBytes) return false;
  std::vector<char> names(static_cast<std::size_t>(listed));
  const ssize_t got = ::flistxattr(from, names.data(), names.size());
  if (got < 0) return false;
  std::vector<char> value(kMostAttributeBytes);
  for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
    const char* const name = names.data() + at;
    const std::string_view name_text(name);
    at += name_text.size() + 1;
    const ssize_t length = ::fgetxattr(from, name, value.data(), value.size());
    if (length < 0 ||
        ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Gives the new file the old one's owner, group, permission bits and attributes. The owner goes
// first: a change of owner clears the set-id bits, which the mode then puts back. `strict`: each
// must be given, or the new file is not to take the old one's place; otherwise the owner, group
// and attributes are given as far as the process may, and only the mode must be.
bool take_old_files_place(const struct stat& old_info, int old_fd, int new_fd, bool strict,
                          InPlaceReason& reason) {
  struct stat new_info {};
  if (::fstat(new_fd, &new_info) != 0) {
    reason = InPlaceReason::not_found;
    return false;
  }
  if ((old_info.st_uid != new_info.st_uid || old_info.st_gid != new_info.st_gid) &&
      ::fchown(new_fd, old_info.st_uid, old_info.st_gid) != 0 && strict) {
    reason = InPlaceReason::owner_or_group;
    return false;
  }
  if (::fchmod(new_fd, old_info.st_mode & 07777) != 0) {
    reason = InPlaceReason::owner_or_group;
    return false;
  }
  if (old_fd >= 0 && !copy_attributes(old_fd, new_fd) && strict) {
    reason = InPlaceReason::attributes;
    return false;
  }
  return true;
}

// Makes the new file beside `target` (mkostemp: a name no other run holds, never through a link)
// and holds it with a bulletin's locks. False (errno set) when it cannot be made.
bool open_new_file(const std::string& target, NewFile& out) {
  std::string name = directory_of(target) + "/." + std::string(name_of(target)) +
                     std::string(kNewFileMark) + std::string(kUniqueLetters);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  out.file.fd = fd;
  out.path = name;
  out.target = target;
  if (!hold_exclusively(out.file)) {
    const int error = out.file.error;
    discard_new_file(out);
    errno = error;
    return false;
  }
  struct stat info {};
  (void)::fstat(fd, &info);
  out.file.identity.device = static_cast<std::uint64_t>(info.st_dev);
  out.file.identity.inode = static_cast<std::uint64_t>(info.st_ino);
  out.file.identity.known = true;
  out.file.identity.regular = true;
  return true;
}

// Forces a directory's entries to the disk. Some file systems cannot sync a directory; the rename
// is whole all the same, only its durability is then the file system's own.
void sync_directory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fault_seam_fsync(fd);
  ::close(fd);
}

}  // namespace

ReplacePlan plan_replacement(std::string_view path) {
  ReplacePlan plan;
  const std::string c_path(path);
  if (c_path.find('\0') != std::string::npos) {
    plan.in_place = InPlaceReason::not_found;
    return plan;
  }
  struct stat info {};
  if (::stat(c_path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      plan.in_place = InPlaceReason::not_found;
      return plan;
    }
    // A file still to be made: the run makes it empty first, then replaces it like any other.
    plan.target = c_path;
    const std::string directory = directory_of(c_path);
    plan.in_place = ::access(directory.c_str(), W_OK | X_OK) == 0
                        ? InPlaceReason::none
                        : InPlaceReason::directory_not_writable;
    return plan;
  }
  std::array<char, PATH_MAX> resolved{};
  if (::realpath(c_path.c_str(), resolved.data()) == nullptr) {
    plan.in_place = InPlaceReason::not_found;
    return plan;
  }
  plan.target = resolved.data();
  plan.in_place = judge_existing(info, plan.target);
  return plan;
}

bool make_new_file(std::string_view path, FileHandle& old, std::string_view fault_name,
                   NewFile& out, InPlaceReason& reason) {
  out = NewFile{};
  const ReplacePlan plan = plan_replacement(path);
  reason = plan.in_place;
  if (!plan.whole()) return false;
  // The name must still lead to the very file that is held: otherwise it is written where held.
  FileIdentity now;
  if (!identify_path(plan.target, now) || !same_regular_file(now, old.identity)) {
    reason = InPlaceReason::not_found;
    return false;
  }
  remove_leftover_new_files(plan.target);
  if (!open_new_file(plan.target, out)) {
    reason = errno == ENAMETOOLONG ? InPlaceReason::name_too_long
                                   : InPlaceReason::directory_not_writable;
    return false;
  }
  out.old = &old;
  struct stat old_info {};
  if (::fstat(old.fd, &old_info) != 0) {
    reason = InPlaceReason::not_found;
    discard_new_file(out);
    return false;
  }
  if (!take_old_files_place(old_info, old.fd, out.file.fd, true, reason)) {
    discard_new_file(out);
    return false;
  }
  fault_seam_opened(out.file.fd, fault_name);
  return true;
}

void start_writing_out(NewFile& out) {
  (void)::sync_file_range(out.file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool sync_new_file(NewFile& out) {
  if (fault_seam_fsync(out.file.fd) == 0) return true;
  out.file.error = errno;
  return false;
}

bool commit_new_file(NewFile& out) {
  if (fault_seam_rename(out.file.fd, out.path.c_str(), out.target.c_str()) != 0) {
    out.file.error = errno;
    return false;
  }
  out.path.clear();  // it is the target now: nothing to remove
  return true;
}

void sync_directories_of(std::span<const std::string_view> targets) {
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const std::string directory = directory_of(targets[k]);
    bool done_before = false;
    for (std::size_t j = 0; j < k && !done_before; ++j) {
      done_before = directory_of(targets[j]) == directory;
    }
    if (!done_before) sync_directory(directory);
  }
}

void discard_new_file(NewFile& out) {
  if (!out.path.empty()) (void)::unlink(out.path.c_str());
  out.path.clear();
  if (out.file.is_open()) {
    (void)::close(out.file.fd);
    out.file.fd = -1;
  }
}

void remove_leftover_new_files(std::string_view target) {
  const std::string directory = directory_of(target);
  const std::string_view name = name_of(target);
  DIR* const listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const int directory_fd = ::dirfd(listing);
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(listing)) {
    const char* const entry_name = entry->d_name;
    if (!is_new_file_name(entry_name, name)) continue;
    // Never through a link, and only a file of this user's that nobody holds.
    const int fd = ::openat(directory_fd, entry_name,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    struct flock whole_file {};
    whole_file.l_type = F_WRLCK;
    whole_file.l_whence = SEEK_SET;
    const bool mine = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == me;
    const bool free = mine && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                      ::fcntl(fd, F_OFD_GETLK, &whole_file) == 0 && whole_file.l_type == F_UNLCK;
    // Still the same file under that name, now that it is held.
    if (free && ::fstatat(directory_fd, entry_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      (void)::unlinkat(directory_fd, entry_name, 0);
    }
    ::close(fd);
  }
  ::closedir(listing);
}

namespace {

// Links followed from a name to nothing before giving up, as the system's own ELOOP limit does.
constexpr int kMostLinks = 40;

ReplaceResult failed(int error) { return ReplaceResult{false, error}; }

// A device or FIFO takes the bytes as they come and is never removed or replaced.
ReplaceResult write_in_place(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed(errno);
  const int error = write_fully(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (error != 0) return failed(error);
  if (!closed) return failed(errno);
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
    path = target.starts_with('/') ? target : directory_of(path) + "/" + target;
  }
  errno = ELOOP;
  return false;
}

// The bytes through a new file beside `target`, which takes the place of `old` (null when there
// is none yet).
ReplaceResult replace_regular(const std::string& target, const struct stat* old,
                              std::string_view bytes) {
  NewFile out;
  if (!open_new_file(target, out)) return failed(errno);
  InPlaceReason ignored = InPlaceReason::none;
  // A file made anew gets what an open would give it, 0666 less the umask (which can only be
  // read by setting it: put straight back); mkostemp's 0600 would hide it from a web server.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  const bool placed = old != nullptr ? take_old_files_place(*old, -1, out.file.fd, false, ignored)
                                     : ::fchmod(out.file.fd, 0666 & ~umask) == 0;
  if (!placed) {
    const int error = errno;
    discard_new_file(out);
    return failed(error);
  }
  const int error = write_fully(out.file.fd, bytes);
  if (error != 0 || !sync_new_file(out) || !commit_new_file(out)) {
    const int saved = error != 0 ? error : out.file.error;
    discard_new_file(out);
    return failed(saved);
  }
  const int closed = ::close(out.file.fd);
  out.file.fd = -1;
  const std::string_view renamed[] = {out.target};
  sync_directories_of(renamed);
  // Renamed whole by now: a close that fails loses nothing the sync did not already keep.
  (void)closed;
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
    const int error = write_fully(standard, bytes);
    return error == 0 ? ReplaceResult{true, 0} : failed(error);
  }
  if (!S_ISREG(named.st_mode)) return write_in_place(target, bytes);
  if (::access(target.c_str(), W_OK) != 0) return failed(errno);
  std::array<char, PATH_MAX> resolved{};
  if (::realpath(target.c_str(), resolved.data()) == nullptr) return failed(errno);
  return replace_regular(resolved.data(), &named, bytes);
}

}  // namespace nuvik::platform
