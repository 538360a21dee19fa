// The fault seam's plain calls on Windows, over the handles behind the descriptors. They fail the
// way the POSIX calls do (-1 with errno set), so the portable code above them reads alike on both
// systems. The fault injection itself is built on Linux only: the tests that use it run the
// programs there.
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/fault_seam.h"
#include "platform/windows_support.h"

namespace nuvik::platform {
namespace {

// One ReadFile or WriteFile takes a 32-bit count: larger requests go in pieces of this size.
constexpr std::size_t kMostBytesACall = std::size_t{1} << 30;

DWORD count_for(std::size_t size) { return static_cast<DWORD>(std::min(size, kMostBytesACall)); }

// The end of the data: a file read at its end, or a pipe whose writer has gone.
bool is_end(DWORD code) { return code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE; }

}  // namespace

void fault_seam_opened(int, std::string_view) {}

std::int64_t fault_seam_read(int fd, void* data, std::size_t size) {
  DWORD got = 0;
  if (::ReadFile(windows::handle_of(fd), data, count_for(size), &got, nullptr)) return got;
  if (is_end(::GetLastError())) return 0;
  return windows::fail_with_last_error();
}

std::int64_t fault_seam_write(int fd, const void* data, std::size_t size) {
  DWORD put = 0;
  if (::WriteFile(windows::handle_of(fd), data, count_for(size), &put, nullptr)) return put;
  return windows::fail_with_last_error();
}

std::int64_t fault_seam_pread(int fd, void* data, std::size_t size, std::uint64_t offset) {
  // On a handle opened for synchronous use, the offset in the OVERLAPPED record makes this one
  // read a read at that place. It also moves the handle's own offset, unlike pread, so the offset
  // is put back after it: the log's sequential reader goes on where it stood after the segmented
  // scan has read near the log's end to plan its cuts and then read nothing. Threads that read
  // by position at once may leave the offset where another one's read ended; they never use it,
  // and the sequential reader is moved to its place after them (move_reader_to).
  const HANDLE handle = windows::handle_of(fd);
  LARGE_INTEGER before{};
  if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &before, FILE_CURRENT)) {
    return windows::fail_with_last_error();
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const bool read = ::ReadFile(handle, data, count_for(size), &got, &at) != 0;
  const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
  if (!::SetFilePointerEx(handle, before, nullptr, FILE_BEGIN)) {
    return windows::fail_with_last_error();
  }
  if (read) return got;
  if (is_end(error)) return 0;
  ::SetLastError(error);
  return windows::fail_with_last_error();
}

int fault_seam_close(int fd) { return ::_close(fd); }

int fault_seam_fallocate(int fd, std::int64_t length) {
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = length;
  if (::SetFileInformationByHandle(windows::handle_of(fd), FileAllocationInfo, &allocation,
                                   sizeof allocation)) {
    return 0;
  }
  return windows::fail_with_last_error();
}

int fault_seam_fsync(int fd) {
  if (::FlushFileBuffers(windows::handle_of(fd))) return 0;
  return windows::fail_with_last_error();
}

// The names are the replace service's own (UTF-8). MOVEFILE_WRITE_THROUGH returns only once the
// rename is on the disk, which a POSIX system gets from syncing the directory.
int fault_seam_rename(int, const char* from, const char* to) {
  const std::wstring old_name = windows::wide_from_utf8(from);
  const std::wstring new_name = windows::wide_from_utf8(to);
  if (::MoveFileExW(old_name.c_str(), new_name.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return windows::fail_with_last_error();
}

std::uint64_t fault_seam_segment_bytes() { return 0; }

}  // namespace nuvik::platform
