// Windows side of the process: the current directory in code page 437, the processors of the
// process's affinity mask, and no broken-pipe signal to ignore (a write to a pipe whose reader
// has gone fails as a write).
#include <windows.h>

#include <bit>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "platform/windows_support.h"

namespace nuvik::platform {

std::string_view current_directory(std::span<char> buffer) {
  const DWORD wanted = ::GetCurrentDirectoryW(0, nullptr);
  if (wanted == 0 || buffer.empty()) return {};
  std::wstring wide(wanted, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(wanted, wide.data());
  if (got == 0 || got >= wanted) return {};
  wide.resize(got);
  const std::string bytes = windows::cp437_from_wide(wide);
  if (bytes.size() >= buffer.size()) return {};
  bytes.copy(buffer.data(), bytes.size());
  return {buffer.data(), bytes.size()};
}

int usable_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask)) return 1;
  const int count = std::popcount(static_cast<std::uint64_t>(process_mask));
  return count > 0 ? count : 1;
}

bool regular_file_length(int fd, std::uint64_t& length) {
  const HANDLE handle = windows::handle_of(fd);
  FileIdentity identity;
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK ||
      !windows::identity_of(handle, identity) || !identity.regular) {
    return false;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) return false;
  length = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

void ignore_write_signals() {}

void exit_process(int exit_code) { std::exit(exit_code); }

}  // namespace nuvik::platform
