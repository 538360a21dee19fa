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
// first: a change of owner clears the set-id bits, which the mode then puts back.
bool take_old_files_place(int old_fd, int new_fd, InPlaceReason& reason) {
  struct stat old_info {};
  struct stat new_info {};
  if (::fstat(old_fd, &old_info) != 0 || ::fstat(new_fd, &new_info) != 0) {
    reason = InPlaceReason::not_found;
    return false;
  }
  if ((old_info.st_uid != new_info.st_uid || old_info.st_gid != new_info.st_gid) &&
      ::fchown(new_fd, old_info.st_uid, old_info.st_gid) != 0) {
    reason = InPlaceReason::owner_or_group;
    return false;
  }
  if (::fchmod(new_fd, old_info.st_mode & 07777) != 0) {
    reason = InPlaceReason::owner_or_group;
    return false;
  }
  if (!copy_attributes(old_fd, new_fd)) {
    reason = InPlaceReason::attributes;
    return false;
  }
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
  std::string name = directory_of(plan.target) + "/." + std::string(name_of(plan.target)) +
                     std::string(kNewFileMark) + std::string(kUniqueLetters);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = errno == ENAMETOOLONG ? InPlaceReason::name_too_long
                                   : InPlaceReason::directory_not_writable;
    return false;
  }
  out.file.fd = fd;
  out.path = name;
  out.target = plan.target;
  out.old = &old;
  if (!hold_exclusively(out.file) || !take_old_files_place(old.fd, fd, reason)) {
    if (reason == InPlaceReason::none) reason = InPlaceReason::not_found;
    discard_new_file(out);
    return false;
  }
  struct stat info {};
  (void)::fstat(fd, &info);
  out.file.identity.device = static_cast<std::uint64_t>(info.st_dev);
  out.file.identity.inode = static_cast<std::uint64_t>(info.st_ino);
  out.file.identity.known = true;
  out.file.identity.regular = true;
  fault_seam_opened(fd, fault_name);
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

}  // namespace nuvik::platform
