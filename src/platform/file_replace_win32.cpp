// Windows side of replacing a file whole: a new file beside the target (made with CREATE_NEW,
// shared for deletion only, so that it can be renamed while held and nobody reads it half
// written), the old file's attributes and its own access list given to it, FlushFileBuffers, and
// MoveFileExW with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH, which returns once the
// rename is on the disk. A file that this process holds open cannot be replaced, so the old file
// is let go just before its rename; a program that opens it in that moment makes the rename fail,
// and it is tried again for about a second. ReplaceFileW is not used: it can leave the old file
// under a third name, or neither file under the old one, when it fails half-way.
#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fault_seam.h"
#include "platform/file_replace.h"
#include "platform/windows_support.h"
#include "platform/write_fully.h"

namespace nuvik::platform {
namespace {

constexpr std::wstring_view kNewFileMark = L".nuvik-";
constexpr std::size_t kUniqueLetters = 6;
constexpr std::wstring_view kLetters = L"abcdefghijklmnopqrstuvwxyz0123456789";
// The name of a new file beside `name`: a dot, the name, the mark, six letters.
constexpr std::size_t kNewNameExtra = 1 + kNewFileMark.size() + kUniqueLetters;
// The longest name of one file, and of a whole path without the \\?\ form.
constexpr std::size_t kMostNameChars = 255;
constexpr std::size_t kMostPathChars = MAX_PATH - 1;
constexpr int kNewNameTries = 100;
// A rename refused because another program has the old file open is tried this often, this far
// apart: about a second in all, for a BBS node that shows the bulletin to a caller right then.
constexpr int kRenameTries = 20;
constexpr DWORD kRenamePauseMs = 50;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a new file takes over from the old one.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::wstring name_of(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return path.substr(slash + 1);
  return path.size() >= 2 && path[1] == L':' ? path.substr(2) : path;
}

// `directory` joined with a name, without doubling a separator.
std::wstring joined(const std::wstring& directory, std::wstring_view name) {
  std::wstring path = directory;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/' && path.back() != L':') {
    path += L'\\';
  }
  path += name;
  return path;
}

bool is_new_file_name(std::wstring_view entry, std::wstring_view name) {
  if (entry.size() != name.size() + kNewNameExtra || entry.front() != L'.') return false;
  std::wstring_view rest = entry.substr(1);
  if (!rest.starts_with(name)) return false;
  rest.remove_prefix(name.size());
  if (!rest.starts_with(kNewFileMark)) return false;
  rest.remove_prefix(kNewFileMark.size());
  return std::all_of(rest.begin(), rest.end(), [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
  });
}

// The whole path of an open file, every link followed, without the \\?\ form; empty when the
// system cannot say.
std::wstring final_path_of(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const DWORD got =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (got == 0) return {};
    if (got < path.size()) {
      path.resize(got);
      if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + path.substr(7);
      if (path.starts_with(L"\\\\?\\")) return path.substr(4);
      return path;
    }
    path.assign(got + 1, L'\0');
  }
  return {};
}

// Whether `sid` is this process's user, or the owner its new files get (its token's default
// owner, which is the Administrators group for an elevated administrator).
bool is_this_user(PSID sid) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool same = false;
  for (const TOKEN_INFORMATION_CLASS asked : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    (void)::GetTokenInformation(token, asked, nullptr, 0, &size);
    std::vector<unsigned char> storage(size, 0);
    if (size == 0 || !::GetTokenInformation(token, asked, storage.data(), size, &size)) continue;
    const PSID mine = asked == TokenUser ? reinterpret_cast<TOKEN_USER*>(storage.data())->User.Sid
                                         : reinterpret_cast<TOKEN_OWNER*>(storage.data())->Owner;
    same = same || ::EqualSid(sid, mine);
  }
  ::CloseHandle(token);
  return same;
}

// Whether the file open on `handle` (with READ_CONTROL) is this user's own, as a new file is.
bool owned_as_new_files_are(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool mine = owner != nullptr && is_this_user(owner);
  ::LocalFree(descriptor);
  return mine;
}

// Gives the new file the old one's attributes, and its access list where the old one has entries
// of its own (a new file inherits its directory's; that is all an inheriting old file has too).
bool take_old_files_place(HANDLE old_handle, HANDLE new_handle) {
  FILE_BASIC_INFO old_info{};
  FILE_BASIC_INFO new_info{};
  if (!::GetFileInformationByHandleEx(old_handle, FileBasicInfo, &old_info, sizeof old_info) ||
      !::GetFileInformationByHandleEx(new_handle, FileBasicInfo, &new_info, sizeof new_info)) {
    return false;
  }
  const DWORD kept = old_info.FileAttributes & kKeptAttributes;
  if (kept != 0) {
    new_info.FileAttributes = (new_info.FileAttributes & ~kKeptAttributes) | kept;
    if (!::SetFileInformationByHandle(new_handle, FileBasicInfo, &new_info, sizeof new_info)) {
      return false;
    }
  }
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(old_handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  bool own_entries = ::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                     (control & SE_DACL_PROTECTED) != 0;
  for (DWORD k = 0; list != nullptr && !own_entries && k < list->AceCount; ++k) {
    void* entry = nullptr;
    own_entries = ::GetAce(list, k, &entry) &&
                  (static_cast<ACE_HEADER*>(entry)->AceFlags & INHERITED_ACE) == 0;
  }
  bool given = true;
  if (own_entries) {
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    given = ::SetSecurityInfo(new_handle, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr) ==
            ERROR_SUCCESS;
  }
  ::LocalFree(descriptor);
  return given;
}

// Six letters for a new name: the clock and the process, stirred.
std::wstring unique_letters(std::uint64_t& state) {
  std::wstring letters;
  for (std::size_t k = 0; k < kUniqueLetters; ++k) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    letters += kLetters[state % kLetters.size()];
  }
  return letters;
}

}  // namespace

ReplacePlan plan_replacement(std::string_view path) {
  ReplacePlan plan;
  std::wstring wide;
  if (!windows::wide_from_cp437(path, wide)) {
    plan.in_place = InPlaceReason::not_found;
    return plan;
  }
  const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
      plan.in_place = InPlaceReason::not_found;
      return plan;
    }
    // A file still to be made: the run makes it empty first, then replaces it like any other.
    std::wstring full(MAX_PATH, L'\0');
    const DWORD got =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    full.resize(got > 0 && got < MAX_PATH ? got : 0);
    plan.target = windows::utf8_from_wide(full.empty() ? wide : full);
    plan.in_place = windows::may_add_file(windows::directory_part(wide))
                        ? InPlaceReason::none
                        : InPlaceReason::directory_not_writable;
    return plan;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  const bool known = disk && ::GetFileInformationByHandle(handle, &info);
  const std::wstring target = known ? final_path_of(handle) : std::wstring();
  const bool owned = known && owned_as_new_files_are(handle);
  ::CloseHandle(handle);
  if (!disk || (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    plan.in_place = InPlaceReason::not_regular;
  } else if (!known || target.empty()) {
    plan.in_place = InPlaceReason::not_found;
  } else if (info.nNumberOfLinks > 1) {
    plan.in_place = InPlaceReason::hard_links;
  } else if (!windows::may_add_file(windows::directory_part(target))) {
    plan.in_place = InPlaceReason::directory_not_writable;
  } else if (!owned) {
    plan.in_place = InPlaceReason::owner_or_group;
  } else if (name_of(target).size() + kNewNameExtra > kMostNameChars ||
             target.size() + kNewNameExtra > kMostPathChars) {
    plan.in_place = InPlaceReason::name_too_long;
  }
  plan.target = windows::utf8_from_wide(target);
  return plan;
}

namespace {

// Whether `target` (UTF-8) names the file `identity` names now.
bool still_leads_to(const std::string& target, const FileIdentity& identity) {
  FileIdentity now;
  const HANDLE looked_at =
      ::CreateFileW(windows::wide_from_utf8(target).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (looked_at == INVALID_HANDLE_VALUE) return false;
  const bool same = windows::identity_of(looked_at, now) && same_regular_file(now, identity);
  ::CloseHandle(looked_at);
  return same;
}

// Makes a new file beside `target` under a name no other file has (CREATE_NEW), shared for
// deletion only: the rename needs that, and nobody may read what is half written. Its handle, or
// INVALID_HANDLE_VALUE with the system's error code left for GetLastError.
HANDLE open_new_file(const std::wstring& target, std::wstring& new_path) {
  const std::wstring directory = windows::directory_part(target);
  const std::wstring name = name_of(target);
  std::uint64_t state = (::GetTickCount64() ^ (std::uint64_t{::GetCurrentProcessId()} << 32) ^
                         reinterpret_cast<std::uintptr_t>(&new_path)) |
                        1;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < kNewNameTries && handle == INVALID_HANDLE_VALUE; ++tries) {
    new_path = joined(directory, L"." + name + std::wstring(kNewFileMark) + unique_letters(state));
    handle = ::CreateFileW(new_path.c_str(), GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                           FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return handle;
}

// Renames the new file over its target, again for about a second while another program has the
// target open; before each try again, the name must still lead to the file the run held
// (`held`, when there was one), as it did before the first. False with out.file.error set.
bool rename_into_place(NewFile& out, const FileIdentity* held) {
  int error = 0;
  for (int tries = 0; tries < kRenameTries; ++tries) {
    if (tries > 0) {
      ::Sleep(kRenamePauseMs);
      if (held != nullptr && !still_leads_to(out.target, *held)) {
        error = EEXIST;
        break;
      }
    }
    if (fault_seam_rename(out.file.fd, out.path.c_str(), out.target.c_str()) == 0) {
      out.path.clear();  // it is the target now: nothing to remove
      return true;
    }
    error = errno;
    // Another program has the old file open (access denied, or a sharing violation): it may let
    // go of it soon. Anything else will not get better.
    if (error != EACCES && error != EBUSY) break;
  }
  out.file.error = error;
  return false;
}

}  // namespace

NewFileResult make_new_file(std::string_view path, const FileHandle& old, NewFile& out,
                            InPlaceReason& reason) {
  out = NewFile{};
  const ReplacePlan plan = plan_replacement(path);
  reason = plan.in_place;
  if (!plan.whole()) return NewFileResult::in_place;
  // The name must still lead to the very file that is held: another program may have put a
  // file of its own there since, which is neither overwritten nor left to look replaced.
  if (!still_leads_to(plan.target, old.identity)) {
    out.file.error = EEXIST;
    return NewFileResult::failed;
  }
  remove_leftover_new_files(plan.target);
  std::wstring new_path;
  const HANDLE handle = open_new_file(windows::wide_from_utf8(plan.target), new_path);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // Only what the file's place explains falls back to writing in place; a full disk or the
    // like keeps the old bulletin and is reported.
    if (code == ERROR_FILENAME_EXCED_RANGE) {
      reason = InPlaceReason::name_too_long;
      return NewFileResult::in_place;
    }
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) {
      reason = InPlaceReason::directory_not_writable;
      return NewFileResult::in_place;
    }
    out.file.error = windows::error_from_windows(code);
    return NewFileResult::failed;
  }
  const int fd = windows::descriptor_for(handle);
  if (fd < 0) {
    (void)::DeleteFileW(new_path.c_str());
    out.file.error = EMFILE;
    return NewFileResult::failed;
  }
  out.file.fd = fd;
  out.path = windows::utf8_from_wide(new_path);
  out.target = plan.target;
  if (!take_old_files_place(windows::handle_of(old.fd), handle)) {
    reason = InPlaceReason::attributes;
    discard_new_file(out);
    return NewFileResult::in_place;
  }
  (void)windows::identity_of(handle, out.file.identity);
  fault_seam_opened(fd, path);
  return NewFileResult::made;
}

// The system writes the file out as it sees fit until the sync; there is no call to start it.
void start_writing_out(NewFile&) {}

bool sync_new_file(NewFile& out) {
  if (fault_seam_fsync(out.file.fd) == 0) return true;
  out.file.error = errno;
  return false;
}

bool commit_new_file(NewFile& out, FileHandle& old) {
  // Another program may have put a file of its own in the old one's place during the run: that
  // file is not the one this run held, and is not overwritten.
  if (!still_leads_to(out.target, old.identity)) {
    out.file.error = EEXIST;
    return false;
  }
  // A file this process holds open cannot be renamed over: the old one is let go first.
  const FileIdentity held = old.identity;
  (void)close_file(old);
  return rename_into_place(out, &held);
}

// MOVEFILE_WRITE_THROUGH has put each rename on the disk already.
void sync_directories_of(std::span<const std::string_view>) {}

void discard_new_file(NewFile& out) {
  if (!out.path.empty()) (void)::DeleteFileW(windows::wide_from_utf8(out.path).c_str());
  out.path.clear();
  if (out.file.is_open()) {
    (void)fault_seam_close(out.file.fd);
    out.file.fd = -1;
  }
}

void remove_leftover_new_files(std::string_view target) {
  const std::wstring wide_target = windows::wide_from_utf8(target);
  const std::wstring directory = windows::directory_part(wide_target);
  const std::wstring name = name_of(wide_target);
  const std::wstring pattern = joined(directory, L"." + name + std::wstring(kNewFileMark) + L"*");
  WIN32_FIND_DATAW entry{};
  const HANDLE listing = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !is_new_file_name(entry.cFileName, name)) {
      continue;
    }
    // Never through a link, and only a file that nobody holds (no sharing: a run still writing
    // it keeps this open out) and that this user's runs make.
    const HANDLE file = ::CreateFileW(joined(directory, entry.cFileName).c_str(),
                                      DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    if (::GetFileType(file) == FILE_TYPE_DISK && owned_as_new_files_are(file)) {
      FILE_DISPOSITION_INFO disposition{};
      disposition.DeleteFile = TRUE;
      (void)::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                         sizeof disposition);
    }
    ::CloseHandle(file);
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
}

namespace {

ReplaceResult failed(int error) { return ReplaceResult{false, error}; }

// A device (NUL, CON, a COM port) takes the bytes as they come and is never removed or replaced.
ReplaceResult write_in_place(const std::wstring& path, std::string_view bytes) {
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed(windows::error_from_windows(::GetLastError()));
  const int fd = windows::descriptor_for(handle);
  if (fd < 0) return failed(EMFILE);
  const int error = write_fully(fd, bytes);
  const bool closed = fault_seam_close(fd) == 0;
  if (error != 0) return failed(error);
  if (!closed) return failed(errno);
  return ReplaceResult{true, 0};
}

// The standard descriptor (1 or 2) open on the file `identity` names, or -1.
int standard_descriptor_for(const FileIdentity& identity) {
  for (const int fd : {1, 2}) {
    FileIdentity open_file;
    const HANDLE handle = windows::handle_of(fd);
    if (handle != INVALID_HANDLE_VALUE && windows::identity_of(handle, open_file) &&
        same_regular_file(open_file, identity)) {
      return fd;
    }
  }
  return -1;
}

// The bytes through a new file beside `target`, which takes the place of the file open on `old`
// (INVALID_HANDLE_VALUE when there is none yet, and the new file keeps what it was made with).
// `old` is closed here, as soon as the new file has what it takes from it: the system cannot
// rename over a file that this process holds open.
ReplaceResult replace_regular(const std::wstring& target, HANDLE old, std::string_view bytes) {
  struct Closer {
    HANDLE& handle;
    ~Closer() {
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
      handle = INVALID_HANDLE_VALUE;
    }
  } closer{old};
  if (name_of(target).size() + kNewNameExtra > kMostNameChars ||
      target.size() + kNewNameExtra > kMostPathChars) {
    return failed(ENAMETOOLONG);
  }
  std::wstring new_path;
  const HANDLE handle = open_new_file(target, new_path);
  if (handle == INVALID_HANDLE_VALUE) return failed(windows::error_from_windows(::GetLastError()));
  NewFile out;
  out.file.fd = windows::descriptor_for(handle);
  if (out.file.fd < 0) {
    (void)::DeleteFileW(new_path.c_str());
    return failed(EMFILE);
  }
  out.path = windows::utf8_from_wide(new_path);
  out.target = windows::utf8_from_wide(target);
  // A picture or a page is better new and readable than not written: attributes and an access
  // list that cannot be given are not waited for.
  if (old != INVALID_HANDLE_VALUE) {
    (void)take_old_files_place(old, handle);
    ::CloseHandle(old);
    old = INVALID_HANDLE_VALUE;
  }
  const int error = write_fully(out.file.fd, bytes);
  if (error != 0 || !sync_new_file(out) || !rename_into_place(out, nullptr)) {
    const int saved = error != 0 ? error : out.file.error;
    discard_new_file(out);
    return failed(saved);
  }
  // Renamed whole by now: a close that fails loses nothing the flush did not already keep.
  (void)fault_seam_close(out.file.fd);
  return ReplaceResult{true, 0};
}

}  // namespace

ReplaceResult replace_file(std::string_view path, std::string_view bytes) {
  std::wstring wide;
  if (path.empty() || !windows::wide_from_cp437(path, wide)) return failed(EINVAL);
  const HANDLE named = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) return failed(windows::error_from_windows(code));
    std::wstring full(MAX_PATH, L'\0');
    const DWORD got =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (got == 0 || got >= MAX_PATH) return failed(ENAMETOOLONG);
    full.resize(got);
    return replace_regular(full, INVALID_HANDLE_VALUE, bytes);
  }
  FileIdentity identity;
  const bool known = windows::identity_of(named, identity);
  const bool disk = ::GetFileType(named) == FILE_TYPE_DISK;
  if (known && disk && !identity.regular) {
    ::CloseHandle(named);
    return failed(EISDIR);
  }
  if (const int standard = known ? standard_descriptor_for(identity) : -1; standard >= 0) {
    ::CloseHandle(named);
    const int error = write_fully(standard, bytes);
    return error == 0 ? ReplaceResult{true, 0} : failed(error);
  }
  if (!disk) {
    ::CloseHandle(named);
    return write_in_place(wide, bytes);
  }
  // An old file this user may not write is not replaced.
  const HANDLE writable = ::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writable == INVALID_HANDLE_VALUE) {
    const int error = windows::error_from_windows(::GetLastError());
    ::CloseHandle(named);
    return failed(error);
  }
  ::CloseHandle(writable);
  const std::wstring target = final_path_of(named);
  if (target.empty()) {
    const int error = windows::error_from_windows(::GetLastError());
    ::CloseHandle(named);
    return failed(error);
  }
  return replace_regular(target, named, bytes);
}

}  // namespace nuvik::platform
