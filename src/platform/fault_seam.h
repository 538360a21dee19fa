// The system calls that can fail under a running program (read, write, close, reserving space,
// syncing, renaming), routed through one place. In the normal build they are the plain calls; a
// test build compiled with NUVIK_FAULT_SEAM can make a chosen call fail, to prove every failure
// path.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace nuvik::platform {

#ifdef NUVIK_FAULT_SEAM
void fault_seam_opened(int fd, std::string_view path);
ssize_t fault_seam_read(int fd, void* data, std::size_t size);
ssize_t fault_seam_write(int fd, const void* data, std::size_t size);
int fault_seam_close(int fd);
int fault_seam_fallocate(int fd, off_t length);
ssize_t fault_seam_pread(int fd, void* data, std::size_t size, std::uint64_t offset);
int fault_seam_fsync(int fd);
// A rename of the file open on `fd` (known to the seam by the name it was opened under).
int fault_seam_rename(int fd, const char* from, const char* to);
// NUVIK_SEGMENT_BYTES: the segment size of a segmented scan, so that tests put segment edges
// into small logs; 0 when not set.
std::uint64_t fault_seam_segment_bytes();
#else
inline std::uint64_t fault_seam_segment_bytes() { return 0; }
inline void fault_seam_opened(int, std::string_view) {}
inline ssize_t fault_seam_read(int fd, void* data, std::size_t size) {
  return ::read(fd, data, size);
}
inline ssize_t fault_seam_write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
inline int fault_seam_close(int fd) { return ::close(fd); }
inline ssize_t fault_seam_pread(int fd, void* data, std::size_t size, std::uint64_t offset) {
  return ::pread(fd, data, size, static_cast<off_t>(offset));
}
inline int fault_seam_fsync(int fd) {
  for (;;) {
    const int result = ::fsync(fd);
    if (result == 0 || errno != EINTR) return result;
  }
}
inline int fault_seam_rename(int, const char* from, const char* to) {
  return std::rename(from, to);
}
// Reserves the first `length` bytes of the file (0, or -1 with errno).
inline int fault_seam_fallocate(int fd, off_t length) {
  for (;;) {
    const int result = ::fallocate(fd, 0, 0, length);
    if (result == 0 || errno != EINTR) return result;
  }
}
#endif

}  // namespace nuvik::platform
