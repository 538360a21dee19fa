// Windows side of the shared file opening, with DOS file sharing as the system itself has it: the
// callers log is opened the way DOS "deny none" opens a file (every sharing flag, delete included,
// so that the BBS may append to it, rename it or start it afresh), a bulletin "deny read/write"
// (share mode 0), so that another program's open fails with ERROR_SHARING_VIOLATION while the run
// holds it, and the run's own open fails the same way while another program has it open. No lock
// is needed on top of that.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/fault_seam.h"
#include "platform/shared_file.h"
#include "platform/windows_support.h"

namespace nuvik::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kMostReadFiles = 8;
// The longest path the wide-character calls take.
constexpr std::size_t kPathLimit = 32767;

// The files this process has open for reading, by identity: a bulletin that names one of them
// (the callers log) meets this process's own open, not another program's, and must be told from
// one held elsewhere (the run then names the input instead).
struct ReadFiles {
  std::mutex lock;
  std::array<FileIdentity, kMostReadFiles> identities{};
  std::array<int, kMostReadFiles> fds{};
  std::size_t count = 0;
};

ReadFiles& read_files() {
  static ReadFiles files;
  return files;
}

void note_read_file(int fd, const FileIdentity& identity) {
  ReadFiles& files = read_files();
  const std::lock_guard<std::mutex> hold(files.lock);
  if (files.count == kMostReadFiles) return;
  files.identities[files.count] = identity;
  files.fds[files.count] = fd;
  ++files.count;
}

void forget_read_file(int fd) {
  ReadFiles& files = read_files();
  const std::lock_guard<std::mutex> hold(files.lock);
  for (std::size_t k = 0; k < files.count; ++k) {
    if (files.fds[k] != fd) continue;
    --files.count;
    files.identities[k] = files.identities[files.count];
    files.fds[k] = files.fds[files.count];
    return;
  }
}

bool read_by_this_process(const FileIdentity& identity) {
  ReadFiles& files = read_files();
  const std::lock_guard<std::mutex> hold(files.lock);
  for (std::size_t k = 0; k < files.count; ++k) {
    if (same_regular_file(files.identities[k], identity)) return true;
  }
  return false;
}

bool fail(FileHandle& file, int error) {
  file.error = error;
  return false;
}

// A name the system can be given: no NUL in it (it would name a shorter, different file from the
// one a message shows) and not beyond what a path may hold.
bool system_name(std::string_view path, std::wstring& wide, int& error) {
  if (path.size() >= kPathLimit) {
    error = ENAMETOOLONG;
    return false;
  }
  if (!windows::wide_from_cp437(path, wide)) {
    error = EINVAL;
    return false;
  }
  return true;
}

// The error of a failed CreateFileW on `wide`: a directory opened as a file is refused with
// ERROR_ACCESS_DENIED, which says less than EISDIR.
int open_error(const std::wstring& wide) {
  const DWORD code = ::GetLastError();
  if (code == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return EISDIR;
    }
  }
  return windows::error_from_windows(code);
}

// Hands an opened handle to `file` as a descriptor, with its kind and identity.
bool finish_open(HANDLE handle, std::string_view path, FileHandle& file) {
  const DWORD type = ::GetFileType(handle);
  FileIdentity identity;
  if (!windows::identity_of(handle, identity)) {
    const int error = windows::error_from_windows(::GetLastError());
    ::CloseHandle(handle);
    return fail(file, error);
  }
  if (type == FILE_TYPE_DISK && !identity.regular) {
    ::CloseHandle(handle);
    return fail(file, EISDIR);
  }
  const int fd = windows::descriptor_for(handle);
  if (fd < 0) return fail(file, EMFILE);
  file.fd = fd;
  // Devices (NUL, CON, a COM port) and pipes have no length to cut.
  file.is_device = type != FILE_TYPE_DISK;
  file.identity = identity;
  file.error = 0;
  fault_seam_opened(fd, path);
  return true;
}

bool open_for_reading(std::string_view path, FileHandle& file) {
  std::wstring wide;
  int error = 0;
  if (!system_name(path, wide, error)) return fail(file, error);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(file, open_error(wide));
  if (!finish_open(handle, path, file)) return false;
  note_read_file(file.fd, file.identity);
  return true;
}

// Opens `wide` for attributes only: no data access, so no share mode of another opener stands
// in the way, and the file's times stay as they are. Directories too.
HANDLE open_for_looking(const std::wstring& wide) {
  return ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The name a missing file gets, spelt as the system compares names, with '/' between the
// directories so that the check can split it: the name part in capitals, its trailing blanks
// and dots dropped ("dow.ans. " and "DOW.ANS" are one file). The directory part is left as
// the user wrote it, for the check's messages.
std::string made_at_name(std::string_view path) {
  std::string name(path);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::size_t start = name.rfind('/');
  if (start == std::string::npos && name.size() >= 2 && name[1] == ':') {
    name.insert(2, "./");  // "C:DOW.ANS": on the drive's current directory
    start = 3;
  }
  start = start == std::string::npos ? 0 : start + 1;
  while (name.size() > start && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  std::wstring wide;
  if (!windows::wide_from_cp437(std::string_view(name).substr(start), wide)) return name;
  ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return name.substr(0, start) + windows::cp437_from_wide(wide);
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
  std::wstring wide;
  int error = 0;
  if (!system_name(path, wide, error)) return fail(file, error);
  constexpr DWORD kAccess = GENERIC_WRITE | READ_CONTROL | FILE_READ_ATTRIBUTES;
  HANDLE handle =
      ::CreateFileW(wide.c_str(), kAccess, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
    // Open already: by another program (held), or by this very run, which reads the file as an
    // input. Only then it is opened sharing what the run's own read needs, so that the run finds
    // which input the bulletin names and says so.
    FileIdentity identity;
    if (identify_path(path, identity) && read_by_this_process(identity)) {
      handle = ::CreateFileW(wide.c_str(), kAccess, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
      file.held_elsewhere = true;
      return fail(file, EBUSY);
    }
  }
  if (handle == INVALID_HANDLE_VALUE) return fail(file, open_error(wide));
  return finish_open(handle, path, file);
}

// A bulletin is held from its open on: the share mode it is opened with keeps every other
// program out, and nothing can be added to it later.
bool hold_exclusively(FileHandle& file) {
  file.held_elsewhere = false;
  if (file.is_open()) return true;
  return fail(file, EBADF);
}

bool identify_path(std::string_view path, FileIdentity& identity) {
  std::wstring wide;
  int error = 0;
  if (!system_name(path, wide, error)) return false;
  const HANDLE handle = open_for_looking(wide);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = windows::identity_of(handle, identity);
  ::CloseHandle(handle);
  return known;
}

BulletinProbe probe_bulletin(std::string_view path) {
  BulletinProbe probe;
  // Who may read a file is its access list's business on Windows, not a mode: never warned of.
  probe.others_may_read = true;
  probe.permissions = 0666;
  std::wstring wide;
  if (!system_name(path, wide, probe.error)) return probe;
  const HANDLE looked_at = open_for_looking(wide);
  if (looked_at != INVALID_HANDLE_VALUE) {
    probe.exists = true;
    (void)windows::identity_of(looked_at, probe.identity);
    const DWORD type = ::GetFileType(looked_at);
    ::CloseHandle(looked_at);
    probe.is_directory = type == FILE_TYPE_DISK && !probe.identity.regular;
    probe.is_device = type != FILE_TYPE_DISK;
    if (type != FILE_TYPE_DISK) {
      probe.writable = true;
      return probe;
    }
    if (probe.is_directory) return probe;
    // What the run's open would meet, met for an instant and let go: the same access, no sharing,
    // and no file made.
    const HANDLE opened = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      probe.writable = true;
      ::CloseHandle(opened);
    } else {
      const DWORD code = ::GetLastError();
      probe.held_elsewhere = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
      probe.writable = probe.held_elsewhere;  // held, not refused: that is said instead
    }
    return probe;
  }
  const DWORD code = ::GetLastError();
  if (code != ERROR_FILE_NOT_FOUND) {
    probe.error = windows::error_from_windows(code);
    if (code != ERROR_PATH_NOT_FOUND) return probe;
    probe.error = 0;  // a missing directory: said below, as the POSIX side says it
  }
  probe.made_at = made_at_name(path);
  const std::wstring directory = windows::directory_part(wide);
  const DWORD attributes = ::GetFileAttributesW(directory.c_str());
  probe.directory_exists =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  probe.directory_writable = probe.directory_exists && windows::may_add_file(directory);
  return probe;
}

SizeResult size_bulletin(FileHandle& file, std::uint64_t length) {
  if (!file.is_open()) return SizeResult::failed;
  if (file.is_device) return SizeResult::ready;
  const HANDLE handle = windows::handle_of(file.fd);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) {
    file.error = windows::error_from_windows(::GetLastError());
    return SizeResult::failed;
  }
  const auto old_length = static_cast<std::uint64_t>(size.QuadPart);
  file.old_length = old_length;
  file.shrunk = false;
  LARGE_INTEGER place{};
  if (length < old_length) {
    // Overwriting clusters the file already has needs no new space; only the tail is given back.
    place.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(handle, place, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
      file.error = windows::error_from_windows(::GetLastError());
      return SizeResult::failed;
    }
    file.shrunk = true;
  } else if (length > old_length) {
    // The clusters for the new length are reserved before any byte is written (the file's
    // allocation grows, its end stays where it is), so a full disk is found now.
    if (fault_seam_fallocate(file.fd, static_cast<std::int64_t>(length)) != 0) {
      const int error = errno;
      // A file system that cannot reserve (some network shares) is simply written.
      if (error == ENOSPC) {
        file.error = error;
        return SizeResult::no_space;
      }
    }
  }
  place.QuadPart = 0;
  if (!::SetFilePointerEx(handle, place, nullptr, FILE_BEGIN)) {
    file.error = windows::error_from_windows(::GetLastError());
    return SizeResult::failed;
  }
  return SizeResult::ready;
}

void end_failed_bulletin(FileHandle& file, std::uint64_t written) {
  if (!file.is_open() || file.is_device) return;
  const std::uint64_t end = written == 0 && !file.shrunk ? file.old_length : written;
  const HANDLE handle = windows::handle_of(file.fd);
  LARGE_INTEGER place{};
  place.QuadPart = static_cast<LONGLONG>(end);
  if (::SetFilePointerEx(handle, place, nullptr, FILE_BEGIN)) (void)::SetEndOfFile(handle);
}

bool set_file_offset(int fd, std::uint64_t offset, int& error) {
  const HANDLE handle = windows::handle_of(fd);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    error = ESPIPE;
    return false;
  }
  LARGE_INTEGER place{};
  place.QuadPart = static_cast<LONGLONG>(offset);
  if (::SetFilePointerEx(handle, place, nullptr, FILE_BEGIN)) return true;
  error = windows::error_from_windows(::GetLastError());
  return false;
}

bool close_file(FileHandle& file) {
  if (!file.is_open()) return true;
  const int fd = file.fd;
  file.fd = -1;
  forget_read_file(fd);
  if (fault_seam_close(fd) == 0) return true;
  file.error = errno;
  return false;
}

std::string_view error_text(int error) {
  if (error < windows::kWindowsErrorBase) return std::strerror(error);
  thread_local std::array<char, 512> text{};
  const auto code = static_cast<DWORD>(error - windows::kWindowsErrorBase);
  DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text.data(), static_cast<DWORD>(text.size()), nullptr);
  // The system's texts end in a full stop and a line end; ours end in neither.
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == '.' || text[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "unknown Windows error";
  return {text.data(), length};
}

}  // namespace nuvik::platform
