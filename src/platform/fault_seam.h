// The system calls that can fail under a running program (read, write, close, reserving space,
// syncing, renaming), routed through one place. In the normal build they are the plain calls; a
// test build compiled with NUVIK_FAULT_SEAM can make a chosen call fail, to prove every failure
// path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nuvik::platform {

// Each gives what the system call it stands for gives: -1 with errno set on a failure.
void fault_seam_opened(int fd, std::string_view path);
std::int64_t fault_seam_read(int fd, void* data, std::size_t size);
std::int64_t fault_seam_write(int fd, const void* data, std::size_t size);
std::int64_t fault_seam_pread(int fd, void* data, std::size_t size, std::uint64_t offset);
int fault_seam_close(int fd);
// Reserves the first `length` bytes of the file.
int fault_seam_fallocate(int fd, std::int64_t length);
// Retries on EINTR.
int fault_seam_fsync(int fd);
// A rename of the file open on `fd` (known to the seam by the name it was opened under).
int fault_seam_rename(int fd, const char* from, const char* to);
// mkostemp(name, O_CLOEXEC) for a new file that the seam knows by `fault_name`.
int fault_seam_mkostemp(char* name, std::string_view fault_name);
// NUVIK_SEGMENT_BYTES: the segment size of a segmented scan, so that tests put segment edges
// into small logs; 0 when not set, and always 0 outside the seam build.
std::uint64_t fault_seam_segment_bytes();

}  // namespace nuvik::platform
