/*
 * Sends a buffer through fault_seam_write until nothing is left, dropping from its front what each
 * call took, so that a short write resumes at the first unsent byte.
 */
#include "platform/write_fully.h"

#include <cerrno>
#include <cstddef>

#include "platform/fault_seam.h"

namespace nuvik::platform {

int write_fully(int fd, std::string_view bytes, std::uint64_t* written) {
  while (!bytes.empty()) {
    const std::int64_t put = fault_seam_write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that takes nothing would repeat for ever.
    if (put == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(put));
    if (written != nullptr) *written += static_cast<std::uint64_t>(put);
  }
  return 0;
}

}  // namespace nuvik::platform
