// POSIX side of replacing a file whole: mkostemp beside the target, the old file's extended
// attributes, mode, owner and group given to the new one, fsync, rename, and an fsync of the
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
#include "platform/path_parts.h"
#include "platform/posix_files.h"
#include "platform/write_fully.h"

namespace nuvik::platform {
namespace {

constexpr std::string_view kNewFileMark = ".nuvik-";
constexpr std::string_view kUniqueLetters = "XXXXXX";  // mkostemp's six
// The name of a new file beside `name`: a dot (no BBS lists it), the name, the mark, six letters.
constexpr std::size_t kNewNameExtra = 1 + kNewFileMark.size() + kUniqueLetters.size();
// The most extended attributes' names and values copied to a new file, in bytes each.
constexpr std::size_t kMostAttributeBytes = 64 * 1024;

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

bool may_write_in(std::string_view directory) {
  const std::string c_directory(directory);
  return ::faccessat(AT_FDCWD, c_directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Whether a file is mounted on `path` itself (a single-file bind mount, as containers give a
// bulletin): its device differs from its directory's, or, on one device, the system says so.
bool is_mount_point(const std::string& path, const struct stat& file,
                    const struct stat& directory) {
  if (file.st_dev != directory.st_dev) return true;
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx info {};
  return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &info) == 0 &&
         (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  (void)path;
  return false;
#endif
}

// What of a file's place keeps a new file from taking it unseen: the file as it is (`file`), or
// as the run would make it (owned by this user, in the directory's group where that is set-group,
// with one link).
InPlaceReason judge_place(const std::string& target, const struct stat& file) {
  if (!S_ISREG(file.st_mode)) return InPlaceReason::not_regular;
  if (file.st_nlink > 1) return InPlaceReason::hard_links;
  const std::string_view directory = directory_of(target);
  struct stat place {};
  if (::stat(std::string(directory).c_str(), &place) != 0 || !may_write_in(directory)) {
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
  if (file.st_ino != 0 && is_mount_point(target, file, place)) return InPlaceReason::mount_point;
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

// Gives the new file the old one's owner, group and permission bits. The owner goes first: a
// change of owner clears the set-id bits, which the mode then puts back. `strict`: the owner and
// group must be given (false, errno set, when they cannot be); otherwise they are given as far
// as the process may, and only the mode must be.
bool give_mode_and_owner(const struct stat& old_info, int new_fd, bool strict) {
  struct stat new_info {};
  if (::fstat(new_fd, &new_info) != 0) return false;
  if ((old_info.st_uid != new_info.st_uid || old_info.st_gid != new_info.st_gid) &&
      ::fchown(new_fd, old_info.st_uid, old_info.st_gid) != 0 && strict) {
    return false;
  }
  return ::fchmod(new_fd, old_info.st_mode & 07777) == 0;
}

// Makes the new file beside `target` (mkostemp: a name no other run holds, never through a link)
// and holds it with a bulletin's locks; the fault seam knows it by `fault_name`. False (errno
// set) when it cannot be made.
bool open_new_file(const std::string& target, NewFile& out, std::string_view fault_name) {
  std::string name = std::string(directory_of(target)) + "/." + std::string(name_of(target)) +
                     std::string(kNewFileMark) + std::string(kUniqueLetters);
  const int fd = fault_seam_mkostemp(name.data(), fault_name);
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
  out.file.identity = identity_of_descriptor(fd);
  return true;
}

// Forces a directory's entries to the disk. Some file systems cannot sync a directory; the rename
// is whole all the same, only its durability is then the file system's own.
void sync_directory(std::string_view directory) {
  const int fd = ::open(std::string(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fault_seam_fsync(fd);
  ::close(fd);
}

// Opens a leftover named `entry` in the directory open on `directory_fd` when it may be one of a
// killed run: a regular file of this user's with one link, looked at without following a link;
// -1 otherwise. Read-only where its mode allows, else write-only (this user's new files are
// 0600, so one of the two always opens).
int open_leftover(int directory_fd, const char* entry, struct stat& named) {
  if (::fstatat(directory_fd, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_uid != ::geteuid() || named.st_nlink != 1) {
    return -1;
  }
  for (const int access : {O_RDONLY, O_WRONLY}) {
    const int fd =
        ::openat(directory_fd, entry, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return -1;
}

}  // namespace

ReplacePlan plan_replacement(std::string_view path) {
  ReplacePlan plan;
  std::string c_path(path);
  if (c_path.find('\0') != std::string::npos) {
    plan.in_place = InPlaceReason::not_found;
    return plan;
  }
  struct stat info {};
  if (::stat(c_path.c_str(), &info) == 0) {
    std::array<char, PATH_MAX> resolved{};
    if (::realpath(c_path.c_str(), resolved.data()) == nullptr) {
      plan.in_place = InPlaceReason::not_found;
      return plan;
    }
    plan.target = resolved.data();
    plan.in_place = judge_place(plan.target, info);
    return plan;
  }
  if (errno != ENOENT || !follow_links_to_nothing(c_path)) {
    plan.in_place = InPlaceReason::not_found;
    return plan;
  }
  // A file still to be made: the run makes it empty first, then replaces it like any other. It
  // will be this user's, in the directory's group where the directory is set-group.
  plan.target = c_path;
  struct stat place {};
  if (::stat(std::string(directory_of(c_path)).c_str(), &place) != 0) {
    plan.in_place = InPlaceReason::directory_not_writable;
    return plan;
  }
  struct stat made {};
  made.st_mode = S_IFREG | new_file_permissions();
  made.st_nlink = 1;
  made.st_uid = ::geteuid();
  made.st_gid = (place.st_mode & S_ISGID) != 0 ? place.st_gid : ::getegid();
  plan.in_place = judge_place(plan.target, made);
  return plan;
}

NewFileResult make_new_file(std::string_view path, const FileHandle& old, NewFile& out,
                            InPlaceReason& reason) {
  out = NewFile{};
  const ReplacePlan plan = plan_replacement(path);
  reason = plan.in_place;
  if (!plan.whole()) return NewFileResult::in_place;
  // The name must still lead to the very file that is held: another program may have put a
  // file of its own there since, which is neither overwritten nor left to look replaced.
  FileIdentity now;
  if (!identify_path(plan.target, now) || !same_regular_file(now, old.identity)) {
    out.file.error = EEXIST;
    return NewFileResult::failed;
  }
  remove_leftover_new_files(plan.target);
  if (!open_new_file(plan.target, out, path)) {
    const int error = errno;
    // Only what the file's place explains falls back to writing in place; a full disk or the
    // like keeps the old bulletin and is reported.
    if (error == ENAMETOOLONG) {
      reason = InPlaceReason::name_too_long;
      return NewFileResult::in_place;
    }
    if (error == EACCES || error == EPERM || error == EROFS) {
      reason = InPlaceReason::directory_not_writable;
      return NewFileResult::in_place;
    }
    out.file.error = error;
    return NewFileResult::failed;
  }
  if (!copy_attributes(old.fd, out.file.fd)) {
    reason = InPlaceReason::attributes;
    discard_new_file(out);
    return NewFileResult::in_place;
  }
  fault_seam_opened(out.file.fd, path);
  return NewFileResult::made;
}

void start_writing_out(NewFile& out) {
  (void)::sync_file_range(out.file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool sync_new_file(NewFile& out) {
  if (fault_seam_fsync(out.file.fd) == 0) return true;
  out.file.error = errno;
  return false;
}

bool commit_new_file(NewFile& out, FileHandle& old) {
  struct stat old_info {};
  if (::fstat(old.fd, &old_info) != 0 || !give_mode_and_owner(old_info, out.file.fd, true)) {
    out.file.error = errno;
    return false;
  }
  // Another program may have put a file of its own in the old one's place during the run: that
  // file is not the one this run held, and is not overwritten.
  FileIdentity now;
  if (!identify_path(out.target, now) || !same_regular_file(now, old.identity)) {
    out.file.error = EEXIST;
    return false;
  }
  if (fault_seam_rename(out.file.fd, out.path.c_str(), out.target.c_str()) != 0) {
    out.file.error = errno;
    return false;
  }
  out.path.clear();  // it is the target now: nothing to remove
  return true;
}

void sync_directories_of(std::span<const std::string_view> targets) {
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const std::string_view directory = directory_of(targets[k]);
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
  const std::string directory(directory_of(target));
  const std::string_view name = name_of(target);
  DIR* const listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const int directory_fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const char* const entry_name = entry->d_name;
    if (!is_new_file_name(entry_name, name)) continue;
    struct stat named {};
    const int fd = open_leftover(directory_fd, entry_name, named);
    if (fd < 0) continue;
    struct stat opened {};
    // The file opened is the one looked at, nobody holds it, and it is still under that name.
    struct stat still {};
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && !held_by_another(fd) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(directory_fd, entry_name, &still, AT_SYMLINK_NOFOLLOW) == 0 &&
        still.st_dev == opened.st_dev && still.st_ino == opened.st_ino) {
      (void)::unlinkat(directory_fd, entry_name, 0);
    }
    ::close(fd);
  }
  ::closedir(listing);
}

namespace {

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

// The bytes through a new file beside `target`, which takes the place of `old` (null when there
// is none yet).
ReplaceResult replace_regular(const std::string& target, const struct stat* old,
                              std::string_view bytes) {
  NewFile out;
  if (!open_new_file(target, out, target)) return failed(errno);
  // A file made anew gets what an open would give it; mkostemp's 0600 would hide it from a web
  // server.
  const bool placed = old != nullptr ? give_mode_and_owner(*old, out.file.fd, false)
                                     : ::fchmod(out.file.fd, new_file_permissions()) == 0;
  int error = placed ? write_fully(out.file.fd, bytes) : errno;
  if (error == 0 && !sync_new_file(out)) error = out.file.error;
  if (error == 0 && fault_seam_rename(out.file.fd, out.path.c_str(), target.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    discard_new_file(out);
    return failed(error);
  }
  out.path.clear();
  // Renamed whole and synced by now: a close that fails loses nothing.
  (void)::close(out.file.fd);
  out.file.fd = -1;
  const std::string_view renamed[] = {target};
  sync_directories_of(renamed);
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
    if (!follow_links_to_nothing(target)) return failed(errno);
    return replace_regular(target, nullptr, bytes);
  }
  if (S_ISDIR(named.st_mode)) return failed(EISDIR);
  if (const int standard = standard_descriptor_for(named); standard >= 0) {
    const int error = write_fully(standard, bytes);
    return error == 0 ? ReplaceResult{true, 0} : failed(error);
  }
  if (!S_ISREG(named.st_mode)) return write_in_place(target, bytes);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return failed(errno);
  std::array<char, PATH_MAX> resolved{};
  if (::realpath(target.c_str(), resolved.data()) == nullptr) return failed(errno);
  return replace_regular(resolved.data(), &named, bytes);
}

}  // namespace nuvik::platform
