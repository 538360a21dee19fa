// The progress bar of a long read: bytes read of the size at the start, the rate and the time
// left, painted on standard error by a thread of its own at most ten times a second and erased
// at the end. Only for a person: the run starts it only when standard error is a terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace nuvik::stats {

// A log shorter than this is read too fast for a bar to help.
inline constexpr std::uint64_t kProgressMinBytes = std::uint64_t{64} << 20;
inline constexpr std::chrono::milliseconds kProgressPeriod{100};

struct Progress {
  // The bytes read so far, as the scan counts them: its segments are read by position on
  // threads of their own, which the descriptor's offset never shows.
  const std::atomic<std::uint64_t>* done = nullptr;
  std::uint64_t size = 0;
  std::string label;  // "pass 2 of 3", or empty
  std::chrono::steady_clock::time_point start;
  std::mutex lock;
  std::condition_variable wake;  // the end of the read wakes the painter at once
  bool stopping = false;
  std::thread painter;
  bool painted = false;
};

// Starts painting the read that counts its bytes in `done`, of `size` bytes at the start.
void start_progress(Progress& progress, const std::atomic<std::uint64_t>& done, std::uint64_t size,
                    std::string label);
// Stops the painter and erases the bar; a progress never started is left alone.
void stop_progress(Progress& progress);

// A bar line never reaches the last column of an 80-column terminal, which would wrap it.
inline constexpr std::size_t kProgressColumns = 79;

// One bar line, without the carriage return and erase around it: at most kProgressColumns.
[[nodiscard]] std::string progress_line(std::string_view label, std::uint64_t done,
                                        std::uint64_t size, double seconds);

}  // namespace nuvik::stats
