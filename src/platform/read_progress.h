// How large an open file was at the start of its reading: for a progress bar shown to a person.
// Asking only; the bar itself goes out as raw bytes on standard error.
#pragma once

#include <cstdint>
#include <string_view>

namespace nuvik::platform {

// The size of the open file `fd`; 0 when it is no regular file or cannot be asked.
[[nodiscard]] std::uint64_t open_file_size(int fd);
// Writes all of `text` to standard error as it stands (no line end added). False on failure.
bool write_standard_error(std::string_view text);

}  // namespace nuvik::platform
