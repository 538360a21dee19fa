/*
 * Translates between Windows' terms and the POSIX-like ones its callers use: UTF-16 names to and
 * from code page 437 or UTF-8, system error codes to errno numbers, handles to C runtime
 * descriptors. The functions share no state and mostly stand alone; fail_with_last_error is the
 * one that builds on another, passing GetLastError() through error_from_windows. A handle passed
 * in stays the caller's, except in descriptor_for, which takes it over.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/windows_support.h"

namespace nuvik::platform::windows {

bool wide_from_cp437(std::string_view bytes, std::wstring& wide) {
  wide.clear();
  wide.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // On false, `wide` still holds the characters before the NUL, so a caller must not use it.
    if (byte == 0) return false;
    // Below 0x80 a name's bytes are ASCII (control bytes included: the system refuses those in a
    // name itself); above, the byte is the glyph DOS shows for it.
    wide.push_back(static_cast<wchar_t>(byte < 0x80 ? byte : kCp437Glyphs[byte]));
  }
  return true;
}

std::string cp437_from_wide(std::wstring_view wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (const wchar_t c : wide) {
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    char found = '?';
    // The glyph table is searched in byte order, so the lowest matching byte wins: U+00E9 comes
    // back as 0x82. A character outside the 16-bit range arrives as two surrogates and so becomes
    // two question marks.
    for (std::size_t byte = 0x80; byte < kCp437Glyphs.size(); ++byte) {
      if (kCp437Glyphs[byte] == c) {
        found = static_cast<char>(byte);
        break;
      }
    }
    bytes.push_back(found);
  }
  return bytes;
}

std::string utf8_from_wide(std::wstring_view wide) {
  // The conversion call treats a length of zero as an error, so an empty name is answered before
  // it.
  if (wide.empty()) return {};
  // The first call only measures. With the length given explicitly, no terminating NUL is counted,
  // and `size` is exactly the number of bytes to keep.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                          size, nullptr, nullptr);
  }
  return bytes;
}

std::wstring wide_from_utf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // A failed measurement gives size 0 and so an empty string; the caller gets no other sign of the
  // failure.
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                          size);
  }
  return wide;
}

int error_from_windows(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_SECTOR_NOT_FOUND:
      return EIO;
    default:
      // Only the low 16 bits are kept, so the result lies between 0x10000 and 0x1FFFF, clear of
      // the C library's own numbers. Code 1168, for example, becomes 65536 + 1168 = 66704.
      return kWindowsErrorBase + static_cast<int>(code & 0xFFFF);
  }
}

int fail_with_last_error() {
  // Call this straight after the failing system call: another call in between may replace the
  // thread's last error.
  errno = error_from_windows(::GetLastError());
  return -1;
}

void* handle_of(int fd) {
  // A negative descriptor is stopped here because the C runtime would pass it to its
  // invalid-parameter handler, which can end the program.
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int descriptor_for(void* handle) {
  // Binary mode keeps the runtime from translating line ends or taking a 0x1A byte as the end of
  // the file.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

bool identity_of(void* handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = ::GetFileType(handle);
  // The result is reset before anything can fail, so a false return never leaves an earlier file's
  // identity behind.
  identity = FileIdentity{};
  if (type != FILE_TYPE_DISK) {
    // A device (NUL, CON, a COM port) or a pipe: known, and never the same file as another.
    identity.known = type != FILE_TYPE_UNKNOWN;
    return identity.known;
  }
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  identity.device = info.dwVolumeSerialNumber;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 0x100000002.
  identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.known = true;
  identity.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  return true;
}

std::wstring directory_part(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  // With no slash, "C:a.txt" gives "C:", while "a.txt" gives ".".
  if (slash == std::wstring::npos) {
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring(L".");
  }
  if (slash == 0) return path.substr(0, 1);
  // A root keeps its slash, because "C:" alone would mean the drive's current directory.
  // "C:\a.txt" has its slash at index 2 and keeps three characters; "C:\d\a.txt" has its last at 4
  // and gives "C:\d".
  if (slash == 2 && path[1] == L':') return path.substr(0, 3);
  return path.substr(0, slash);
}

bool may_add_file(const std::wstring& directory) {
  // OPEN_EXISTING makes sure nothing is created, and a directory can be opened only with
  // FILE_FLAG_BACKUP_SEMANTICS. Sharing all three kinds of access keeps this brief handle from
  // getting in the way of other users of the directory.
  const HANDLE handle = ::CreateFileW(directory.c_str(), FILE_ADD_FILE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

}  // namespace nuvik::platform::windows
