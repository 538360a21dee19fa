#include "stats/stats_progress.h"

#include <algorithm>

#include "platform/read_progress.h"
#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

constexpr std::size_t kBarCells = 24;
constexpr std::uint64_t kMegabyte = 1000 * 1000;
constexpr std::string_view kDone = "\u2588";
constexpr std::string_view kToDo = "\u2591";
// Back to the start of the line, the line written, the rest of the line erased.
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kEraseToEnd = "\x1b[K";

std::string number_text(std::uint64_t value) {
  std::string text;
  append_number(text, static_cast<std::int64_t>(value));
  return text;
}

std::string clock_text(std::uint64_t seconds) {
  const std::uint64_t minutes = seconds / 60;
  const std::uint64_t rest = seconds % 60;
  return number_text(minutes) + ":" + (rest < 10 ? "0" : "") + number_text(rest);
}

void paint(Progress& progress) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count();
  const std::string line =
      progress_line(progress.label, platform::read_offset(progress.fd), progress.size, seconds);
  (void)platform::write_standard_error(std::string(kLineStart) + line + std::string(kEraseToEnd));
  progress.painted = true;
}

// Repaints every period until the read ends; the end wakes it at once.
void paint_until_stopped(Progress* progress) {
  std::unique_lock<std::mutex> held(progress->lock);
  while (
      !progress->wake.wait_for(held, kProgressPeriod, [progress] { return progress->stopping; })) {
    paint(*progress);
  }
}

}  // namespace

std::string progress_line(std::string_view label, std::uint64_t done, std::uint64_t size,
                          double seconds) {
  done = std::min(done, size);  // a log that grew while read stops at the size it had
  const std::size_t cells =
      size == 0 ? kBarCells : static_cast<std::size_t>(done * kBarCells / size);
  std::string line = "nuvik-stats ";
  if (!label.empty()) line += std::string(label) + " ";
  for (std::size_t k = 0; k < kBarCells; ++k) line += k < cells ? kDone : kToDo;
  line += " " + number_text(done / kMegabyte) + " of " + number_text(size / kMegabyte) + " MB";
  if (seconds > 0.0 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    line += "  " + number_text(static_cast<std::uint64_t>(rate / kMegabyte)) + " MB/s";
    line += "  " + clock_text(static_cast<std::uint64_t>(static_cast<double>(size - done) / rate)) +
            " left";
  }
  return line;
}

void start_progress(Progress& progress, int fd, std::uint64_t size, std::string label) {
  progress.fd = fd;
  progress.size = size;
  progress.label = std::move(label);
  progress.start = std::chrono::steady_clock::now();
  progress.stopping = false;
  // The first paint at once, so that even a read that ends soon has shown where it stood.
  paint(progress);
  progress.painter = std::thread(paint_until_stopped, &progress);
}

void stop_progress(Progress& progress) {
  if (!progress.painter.joinable()) return;
  {
    const std::lock_guard<std::mutex> held(progress.lock);
    progress.stopping = true;
  }
  progress.wake.notify_one();
  progress.painter.join();
  if (progress.painted) {
    (void)platform::write_standard_error(std::string(kLineStart) + std::string(kEraseToEnd));
  }
}

}  // namespace nuvik::stats
