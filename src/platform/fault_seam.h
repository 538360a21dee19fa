// The system calls that can fail under a running program (read, write, close), routed through
// one place. In the normal build they are the plain calls; a test build compiled with
// NUVIK_FAULT_SEAM can make a chosen call fail, to prove every failure path.
#pragma once

#include <sys/types.h>
#include <unistd.h>
#include <cstddef>
#include <string_view>

namespace nuvik::platform {

#ifdef NUVIK_FAULT_SEAM
void fault_seam_opened(int fd, std::string_view path);
ssize_t fault_seam_read(int fd, void* data, std::size_t size);
ssize_t fault_seam_write(int fd, const void* data, std::size_t size);
int fault_seam_close(int fd);
#else
inline void fault_seam_opened(int, std::string_view) {}
inline ssize_t fault_seam_read(int fd, void* data, std::size_t size) {
  return ::read(fd, data, size);
}
inline ssize_t fault_seam_write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
inline int fault_seam_close(int fd) { return ::close(fd); }
#endif

}  // namespace nuvik::platform
