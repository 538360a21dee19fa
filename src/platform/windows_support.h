// Inside the Windows side of the platform layer only: names as the system spells them (UTF-16)
// from the code page 437 bytes the program holds, the system's error codes as error numbers, and
// the handles behind the C runtime's descriptors. Included by *_win32.cpp files alone, after
// <windows.h>; it brings no system header itself (a HANDLE is a void*, a DWORD an unsigned long).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shared_file.h"

namespace nuvik::platform::windows {

// A Windows error code with no error number of its own is kept as this plus the code, so that
// error_text can still say what the system said.
inline constexpr int kWindowsErrorBase = 0x10000;

// A name as the program holds it (code page 437 bytes, as a DOS board writes them in its
// settings) in UTF-16: ASCII as it stands, the upper half through the glyph table. False for a
// name that no file can have (a NUL byte in it).
bool wide_from_cp437(std::string_view bytes, std::wstring& wide);
// The other way, for names the system gives (the current directory, the command line): a
// character that code page 437 has no byte for becomes '?', which no file name holds.
std::string cp437_from_wide(std::wstring_view wide);
// The replace service keeps the names it finds (a link's target) in UTF-8, which holds every
// name the system can give.
std::string utf8_from_wide(std::wstring_view wide);
std::wstring wide_from_utf8(std::string_view bytes);

// The error number for a Windows error code: the usual ones as the C library's (a missing file is
// ENOENT, a full disk ENOSPC), any other as kWindowsErrorBase + code.
int error_from_windows(unsigned long code);
// Sets errno from GetLastError() and gives -1, the way the POSIX calls fail.
int fail_with_last_error();

// The system handle behind a C runtime descriptor; INVALID_HANDLE_VALUE when there is none.
void* handle_of(int fd);
// A descriptor that owns `handle` from now on (closing it closes the handle); -1 on a failure,
// when the handle is closed here.
int descriptor_for(void* handle);

// What names the open file: its volume's serial number and its file index, the Windows device
// and inode. False when the system cannot say.
bool identity_of(void* handle, FileIdentity& identity);

// The directory a path's last name is in, as the system is to be asked for it: "." for a bare
// name, "X:" for a name on a drive's current directory, "X:\" or "\" for one in a root.
std::wstring directory_part(const std::wstring& path);
// Whether this user may make a file in the directory: its handle can be had with the right to
// add one only then, and having it changes nothing.
bool may_add_file(const std::wstring& directory);

}  // namespace nuvik::platform::windows
