#include "stats/stats_progress.h"

#include <algorithm>

#include "platform/diagnostics.h"
#include "stats/stats_options.h"
#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

constexpr std::size_t kBarCells = 24;
// Below this many cells a bar no longer shows how far the read is.
constexpr std::size_t kLeastBarCells = 10;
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
  const std::string line = progress_line(
      progress.label, progress.done->load(std::memory_order_relaxed), progress.size, seconds);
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
  std::string head = std::string(kProgram) + " ";
  if (!label.empty()) head += std::string(label) + " ";
  const std::string counts =
      " " + number_text(done / kMegabyte) + " of " + number_text(size / kMegabyte) + " MB";
  std::string rate_text;
  std::string time_text;
  if (seconds > 0.0 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    rate_text = "  " + number_text(static_cast<std::uint64_t>(rate / kMegabyte)) + " MB/s";
    time_text = "  " +
                clock_text(static_cast<std::uint64_t>(static_cast<double>(size - done) / rate)) +
                " left";
  }
  // Everything but the bar is ASCII, a column a byte. A large log or a late pass shortens the
  // bar; when even the shortest bar would not fit, the time left goes, then the rate.
  const auto width = [&] {
    return head.size() + counts.size() + rate_text.size() + time_text.size();
  };
  if (width() + kLeastBarCells > kProgressColumns) time_text.clear();
  if (width() + kLeastBarCells > kProgressColumns) rate_text.clear();
  const std::size_t room = kProgressColumns > width() ? kProgressColumns - width() : 0;
  const std::size_t bar_cells = std::min(kBarCells, room);
  // Both scaled below 2^32 first, so that done times the cells cannot overflow.
  const std::uint64_t scale = size / (std::uint64_t{1} << 32) + 1;
  const std::size_t cells =
      size == 0 ? bar_cells : static_cast<std::size_t>(done / scale * bar_cells / (size / scale));
  std::string line = head;
  for (std::size_t k = 0; k < bar_cells; ++k) line += k < cells ? kDone : kToDo;
  line += counts + rate_text + time_text;
  // Only a label longer than any pass has could still overflow: the line is ASCII then.
  if (bar_cells == 0 && line.size() > kProgressColumns) line.resize(kProgressColumns);
  return line;
}

void start_progress(Progress& progress, const std::atomic<std::uint64_t>& done, std::uint64_t size,
                    std::string label) {
  progress.done = &done;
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
