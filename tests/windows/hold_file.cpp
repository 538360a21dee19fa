// A second program for the share test: holds a file the way a DOS program opened "deny
// read/write" holds it (share mode 0) until told to let go.
//
//   hold_file FILE READY RELEASE
//
// Opens FILE for reading and writing with no sharing, makes the file READY once it holds it, and
// lets go when the file RELEASE appears (or after a minute). Exits 1 when FILE cannot be held.
#include <windows.h>

#include <cstdio>

namespace {

constexpr int kMostWaitsMs = 60'000;
constexpr DWORD kPollMs = 20;

bool exists(const wchar_t* path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: hold_file FILE READY RELEASE\n", stderr);
    return 2;
  }
  const HANDLE held = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot hold the file (error %lu)\n", ::GetLastError());
    return 1;
  }
  const HANDLE ready = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) ::CloseHandle(ready);
  for (int waited = 0; waited < kMostWaitsMs && !exists(argv[3]); waited += kPollMs) {
    ::Sleep(kPollMs);
  }
  ::CloseHandle(held);
  return 0;
}
