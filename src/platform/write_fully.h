// The program's one write loop: every byte of a buffer to an open file, however many calls it
// takes, through the fault seam. Used by the text streams, the diagnostics, the console and the
// replaced files alike.
#pragma once

#include <cstdint>
#include <string_view>

namespace nuvik::platform {

// Writes all of `bytes` to `fd`, retrying after a signal. 0, or the system's error number of the
// write that failed (EIO for a write that took nothing); `written`, when given, grows by the bytes
// that went out before it.
int write_fully(int fd, std::string_view bytes, std::uint64_t* written = nullptr);

}  // namespace nuvik::platform
