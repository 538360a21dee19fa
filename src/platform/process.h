// The process: where it runs, its signals, and its end. The one place the run leaves through, so a
// fuzzing build can turn the end of a run into a return to its harness instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace nuvik::platform {

#ifdef NUVIK_FUZZING
// Thrown instead of ending the process; the harness catches it.
struct ProcessEnded {
  int exit_code;
};
#endif

// A reader that goes away (a bulletin FIFO, a closed pipe) and a file that reaches the size limit
// (ulimit -f) must give a failed write that the run reports and recovers from, not a signal that
// ends the process with nothing said and a half-made file left: call once, first thing.
void ignore_write_signals();

inline constexpr std::size_t kPathBytes = 4096;

// How many processors this process may run on (its affinity mask, so a taskset or a container's
// cpuset counts); at least 1.
[[nodiscard]] int usable_processors();

// The length of an open regular file now; false for anything else (a pipe, a device).
bool regular_file_length(int fd, std::uint64_t& length);

// The current directory (where relative paths are taken from), held in `buffer`; empty when
// it cannot be told.
[[nodiscard]] std::string_view current_directory(std::span<char> buffer);

// Flushes standard output and ends the process with `exit_code`.
[[noreturn]] void exit_process(int exit_code);

}  // namespace nuvik::platform
