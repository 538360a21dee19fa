// The segment-parallel scan. The part of the log that exists when the scan starts is cut into
// segments at caller lines: a cut goes where a short caller line follows a short line without a
// caller marker, so the piece before it cannot make the caller line a record's second line, and
// the caller line empties the current date, so nothing a segment counts depends on the segments
// before it. Threads scan the segments with the same readers and rules; the main thread merges
// their results in log order. Anything a segment cannot settle alone (a caller number that
// rings the bell, counts near their limit) sends the scan back to the serial reader from that
// segment on; a Ctrl-Z ends the log where it stands.
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>

#include "analysis/log_scan.h"
#include "analysis/record_rules.h"
#include "platform/console.h"
#include "platform/fault_seam.h"
#include "platform/process.h"
#include "platform/text_stream.h"

namespace nuvik::scan {
namespace {

// The most threads a scan takes. Plain line counting stops gaining at 8 on this kind of machine,
// where memory bandwidth runs out; the scan does more work a byte and was still gaining at 15,
// all the machine had (1 GiB log against wc -l: 2.39x on 1, 0.54x on 8, 0.39x on 12, 0.32x on
// 15). Each thread holds about 0.4 MiB.
constexpr int kMostThreads = 16;
// A log smaller than this is scanned about as fast by one thread as by starting several
// (measured: threads took 0.92x the serial time at 4 MiB, 0.68x at 8 MiB, 0.43x at 32 MiB).
constexpr std::uint64_t kSmallestLog = std::uint64_t{8} << 20;
// Enough segments per thread that one slow segment does not hold the others up.
constexpr std::size_t kSegmentsPerThread = 4;
// With a listener each segment has a context of its own (nuvik-stats' tables, the days of a
// date window): no more than this many at once.
constexpr int kMostListenedThreads = 8;
constexpr std::size_t kMostSegments = static_cast<std::size_t>(kMostThreads) * 8;
constexpr std::uint64_t kSmallestSegment = std::uint64_t{1} << 20;
// A cut is looked for this far after its planned place, and the lines at a cut must be this
// short: each is then one piece whatever its line end.
constexpr std::size_t kCutWindow = 64 * 1024;
constexpr std::uint64_t kCutReach = std::uint64_t{1} << 20;
constexpr std::size_t kLongestCutLine = 250;
// The segments end at the last line end before the end of the log as found; it is looked for
// this far back.
constexpr std::uint64_t kEndReach = std::uint64_t{1} << 20;
constexpr std::size_t kSegmentBuffer = 192 * 1024;

SegmentTuning g_tuning;
std::size_t g_segments_merged = 0;

// Where the log's bytes come from: its file, read by position, or a text in memory (tests).
struct Source {
  int fd = -1;
  const char* memory = nullptr;  // the text from the scan's start on, in memory mode
  std::uint64_t start = 0;       // offset of the scan's start: the file offset, or 0
  std::uint64_t length = 0;      // offsets [start, start + length) exist now

  // Bytes at `offset`; the count read (short at the end), -1 on a read error.
  std::int64_t read(std::uint64_t offset, std::span<char> out) const {
    if (memory != nullptr) {
      if (offset >= start + length) return 0;
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), start + length - offset));
      std::memcpy(out.data(), memory + (offset - start), count);
      return static_cast<std::int64_t>(count);
    }
    return platform::read_file_at(fd, offset, out);
  }
};

bool holds_caller_marker(std::string_view line) {
  return line.find(rules::kCallerMarker) != std::string_view::npos;
}

// A line that the text stream reads as one piece, exactly as it stands: short, and with no byte
// that the piece rules treat in a way of their own (a CR other than the one before the LF, a
// Ctrl-Z, a BEL). `line` holds the text without its LF.
bool is_plain_short_line(std::string_view line) {
  if (line.size() + 1 > kLongestCutLine) return false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == platform::kCtrlZ || c == platform::kBell) return false;
    if (c == '\r' && k + 1 != line.size()) return false;
  }
  return true;
}

// The first cut at or after `from` and before `limit`: the start of a plain short caller line
// whose line before is a plain short line without a caller marker. 0 when there is none near.
std::uint64_t find_cut(const Source& source, std::uint64_t from, std::uint64_t limit) {
  static std::array<char, kCutWindow + kLongestCutLine> window;
  constexpr std::size_t kUnknown = std::string_view::npos;
  std::uint64_t at = from;
  const std::uint64_t reach = std::min(limit, from + kCutReach);
  while (at < reach) {
    // The window starts a line's length early, so the line before a cut is in it too.
    const std::uint64_t window_start =
        std::max(source.start, at - std::min<std::uint64_t>(at, kLongestCutLine));
    const std::int64_t got = source.read(window_start, window);
    if (got <= 0) return 0;
    const std::string_view bytes(window.data(), static_cast<std::size_t>(got));
    // Lines are known from the first line end on, or from the start when that is the log's.
    std::size_t line_start = window_start == source.start ? 0 : kUnknown;
    std::size_t previous_start = kUnknown;
    std::size_t previous_end = 0;
    for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
         lf = bytes.find('\n', lf + 1)) {
      if (line_start != kUnknown) {
        const std::uint64_t cut = window_start + line_start;
        if (cut >= limit) return 0;
        if (previous_start != kUnknown && cut >= from) {
          const std::string_view previous =
              bytes.substr(previous_start, previous_end - previous_start);
          const std::string_view line = bytes.substr(line_start, lf - line_start);
          if (is_plain_short_line(line) && holds_caller_marker(line) &&
              is_plain_short_line(previous) && !holds_caller_marker(previous)) {
            return cut;
          }
        }
      }
      previous_start = line_start;
      previous_end = lf;
      line_start = lf + 1;
    }
    // On from the start of the line the window cut short.
    if (line_start == kUnknown || window_start + line_start <= at) return 0;
    at = window_start + line_start;
  }
  return 0;
}

// The offset just after the last line end before the end of what exists; 0 when there is none
// near the end.
std::uint64_t find_end(const Source& source) {
  static std::array<char, kCutWindow> window;
  const std::uint64_t end = source.start + source.length;
  std::uint64_t stop = end;
  while (stop > source.start && end - stop < kEndReach) {
    const std::uint64_t from = stop - std::min<std::uint64_t>(stop - source.start, window.size());
    const std::int64_t got =
        source.read(from, {window.data(), static_cast<std::size_t>(stop - from)});
    if (got <= 0) return 0;
    const std::string_view bytes(window.data(), static_cast<std::size_t>(got));
    const std::size_t last = bytes.rfind('\n');
    if (last != std::string_view::npos) return from + last + 1;
    stop = from;
  }
  return 0;
}

struct Segment {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// What a segment leaves, for the merge.
struct SegmentResult {
  CallerTally tally;
  rules::RecordState record;
  int to_weekday = 0;
  bool date_moved = false;
  std::array<char, kShownNumberChars> progress{};
  std::size_t progress_reach = 0;
  std::size_t progress_last = 0;
  bool needs_console = false;
  std::uint64_t scanned = 0;  // the bytes it told the scan's watcher of
  bool ctrl_z = false;
  bool failed = false;
  int error = 0;
  bool cut_short = false;  // the log ended inside the segment: it was cut short meanwhile
  std::unique_ptr<LogonListener> listener;  // the segment's own, while it is not merged
  bool done = false;
};

struct Plan {
  std::array<Segment, kMostSegments> segments{};
  std::size_t count = 0;
};

// The segments of [begin, end): planned evenly, each cut moved on to the next line it may go at.
Plan plan_segments(const Source& source, std::uint64_t begin, std::uint64_t end,
                   std::uint64_t target) {
  Plan plan;
  const std::uint64_t span = end - begin;
  const auto wanted = static_cast<std::size_t>(
      std::clamp<std::uint64_t>((span + target - 1) / target, 1, kMostSegments));
  std::uint64_t segment_begin = begin;
  for (std::size_t k = 1; k < wanted; ++k) {
    const std::uint64_t planned = begin + span / wanted * k;
    if (planned <= segment_begin) continue;
    const std::uint64_t cut = find_cut(source, planned, end);
    if (cut == 0 || cut <= segment_begin) continue;
    plan.segments[plan.count++] = {segment_begin, cut};
    segment_begin = cut;
  }
  plan.segments[plan.count++] = {segment_begin, end};
  return plan;
}

void scan_segment(const Source& source, const Segment& segment, const ScanState& whole,
                  SegmentResult& result) {
  thread_local std::array<char, kSegmentBuffer + platform::kReadSlack> buffer;
  platform::TextReader reader =
      source.memory != nullptr
          ? platform::text_reader_for_memory(
                {source.memory + (segment.begin - source.start),
                 static_cast<std::size_t>(segment.end - segment.begin)})
          : platform::text_reader_for_range(source.fd, segment.begin, segment.end, buffer);
  ScanState state;
  begin_scan(state, result.tally, nullptr, whole.exclude_local, result.listener.get());
  state.numbers_shown = whole.numbers_shown;
  state.scanned_total = whole.scanned_total;
  scan_stream(state, reader);
  result.scanned = state.scanned;
  result.record = state.record;
  result.to_weekday = state.to_weekday;
  result.date_moved = state.date_moved;
  result.progress = state.progress;
  result.progress_reach = state.progress_reach;
  result.progress_last = state.progress_last;
  result.needs_console = state.needs_console;
  result.ctrl_z = reader.ctrl_z_seen;
  result.failed = reader.failed;
  result.error = reader.error;
  // The segment's bytes were there when it was planned: a read that ends before them found the
  // log cut short (a rotation, a BBS that starts it afresh), and the rest would be counted from
  // other bytes than the ones planned.
  if (!result.failed && !result.ctrl_z && !result.needs_console && source.memory == nullptr &&
      reader.bytes_read < segment.end) {
    result.failed = true;
    result.cut_short = true;
  }
}

// The threads' shared work: the next segment to take, and the results in log order.
struct Work {
  const Source* source = nullptr;
  const Plan* plan = nullptr;
  const ScanState* whole = nullptr;
  std::array<SegmentResult, kMostSegments>* results = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable finished;
};

void worker(Work& work) {
  for (;;) {
    const std::size_t k = work.next.fetch_add(1);
    if (k >= work.plan->count || work.stop) return;
    SegmentResult& result = (*work.results)[k];
    scan_segment(*work.source, work.plan->segments[k], *work.whole, result);
    {
      const std::lock_guard<std::mutex> hold(work.lock);
      result.done = true;
    }
    work.finished.notify_all();
  }
}

// Adds a finished segment to the whole scan, as if its pieces had been read here in order.
// False when it cannot be added exactly (counts that would pass their limit).
bool merge(ScanState& state, const SegmentResult& result) {
  CallerTally& tally = *state.tally;
  if (result.tally.total > INT32_MAX - tally.total) return false;
  for (std::size_t day = 0; day < tally.counts.size(); ++day) {
    tally.counts[day] += result.tally.counts[day];
  }
  tally.total += result.tally.total;
  if (!tally.from_known && result.tally.from_known) {
    tally.from_date = result.tally.from_date;
    tally.from_known = true;
  }
  // Every segment but the first starts with a caller line, whose second line sets the date
  // before anything is counted; the first starts where the scan does. A segment that is only a
  // caller line at the end of what exists keeps the date of the ones before.
  if (result.date_moved) {
    tally.to_date = result.tally.to_date;
    state.to_weekday = result.to_weekday;
    state.date_moved = true;
  }
  state.record = result.record;
  // Each cell of the progress row holds the byte of the latest number that reached it.
  std::copy_n(result.progress.begin(), result.progress_reach, state.progress.begin());
  if (result.progress_reach > 0) state.progress_last = result.progress_last;
  state.progress_reach = std::max(state.progress_reach, result.progress_reach);
  if (state.listener != nullptr) state.listener->merge_segment(*result.listener);
  return true;
}

// The reader goes on from `offset` (a piece boundary) of the log.
bool move_to(platform::TextReader& log, const Source& source, std::uint64_t offset) {
  if (source.memory != nullptr) {
    log.next = source.memory + (offset - source.start);
    return true;
  }
  return platform::move_reader_to(log, offset);
}

std::uint64_t tuned_segment_bytes() {
  const std::uint64_t from_seam = platform::fault_seam_segment_bytes();
  return from_seam != 0 ? from_seam : g_tuning.segment_bytes;
}

}  // namespace

void set_segment_tuning(const SegmentTuning& tuning) { g_tuning = tuning; }

std::size_t segments_merged_last() { return g_segments_merged; }

SegmentsResult scan_segments(ScanState& state, platform::TextReader& log) {
  g_segments_merged = 0;
  // A segment size set by a test makes the scan go to segments whatever the log and machine.
  const bool tuned = tuned_segment_bytes() != 0;
  Source source;
  if (log.fd >= 0) {
    // Only a file that holds still where it is: a pipe's bytes come once, in order.
    std::uint64_t length = 0;
    if (log.by_position || log.source_done || !platform::regular_file_length(log.fd, length)) {
      return SegmentsResult::not_used;
    }
    source.fd = log.fd;
    source.start = platform::reader_offset(log);
    if (length <= source.start) return SegmentsResult::not_used;
    source.length = length - source.start;
  } else {
    source.memory = log.next;
    source.length = static_cast<std::uint64_t>(log.last - log.next);
  }
  const std::uint64_t smallest = g_tuning.smallest_log != 0 ? g_tuning.smallest_log : kSmallestLog;
  if (source.length == 0 || (!tuned && source.length < smallest)) return SegmentsResult::not_used;
  const int threads = g_tuning.threads != 0 ? g_tuning.threads
                                            : std::min(platform::usable_processors(), kMostThreads);
  if (threads < 2 && !tuned) return SegmentsResult::not_used;

  const std::uint64_t end = find_end(source);
  if (end <= source.start) return SegmentsResult::not_used;
  const std::uint64_t span = end - source.start;
  // A listener holds a context for each segment until it is merged: then one segment a thread,
  // on at most kMostListenedThreads, keeps its memory in bounds.
  const std::uint64_t segments_wanted =
      state.listener != nullptr
          ? static_cast<std::uint64_t>(std::min(threads, kMostListenedThreads))
          : static_cast<std::uint64_t>(threads) * kSegmentsPerThread;
  const std::uint64_t target =
      tuned ? tuned_segment_bytes() : std::max(kSmallestSegment, span / segments_wanted);
  static Plan plan;
  plan = plan_segments(source, source.start, end, target);
  if (plan.count < 2 && !tuned) return SegmentsResult::not_used;

  static std::array<SegmentResult, kMostSegments> results;
  for (std::size_t k = 0; k < plan.count; ++k) {
    results[k] = SegmentResult{};
    if (state.listener == nullptr) continue;
    results[k].listener = state.listener->new_segment();
    if (results[k].listener != nullptr) continue;
    // The listener has no room for this many, or cannot hear in segments: the serial scan reads
    // it all.
    for (std::size_t given = 0; given < k; ++given) results[given].listener.reset();
    return SegmentsResult::not_used;
  }
  Work work;
  work.source = &source;
  work.plan = &plan;
  work.whole = &state;
  work.results = &results;
  const auto thread_count = static_cast<std::size_t>(std::max(1, threads));
  std::array<std::thread, kMostThreads> pool;
  const std::size_t started = std::min({thread_count, plan.count, pool.size()});
  for (std::size_t t = 0; t < started; ++t) pool[t] = std::thread(worker, std::ref(work));

  SegmentsResult outcome = SegmentsResult::done;
  std::uint64_t resume_at = end;
  std::size_t merged = 0;
  for (; merged < plan.count; ++merged) {
    SegmentResult& result = results[merged];
    {
      std::unique_lock<std::mutex> hold(work.lock);
      work.finished.wait(hold, [&] { return result.done; });
    }
    if (result.failed) {
      log.failed = true;
      log.error = result.error;
      log.cut_short = result.cut_short;
      outcome = SegmentsResult::failed;
      break;
    }
    if (result.needs_console || !merge(state, result)) {
      // From here on in order, on this thread: the console shows each number in its turn.
      resume_at = plan.segments[merged].begin;
      break;
    }
    flush_progress(state);
    if (state.screen != nullptr) platform::console_present_throttled(*state.screen);
    if (result.ctrl_z) {
      outcome = SegmentsResult::ended_at_ctrl_z;
      ++merged;
      break;
    }
  }
  work.stop = true;
  for (std::size_t t = 0; t < started; ++t) pool[t].join();
  g_segments_merged = merged;
  // The bytes of segments not merged are read again in order (or lie past the log's end): they
  // are taken back from the watcher's count, so that every byte counts once.
  if (state.scanned_total != nullptr) {
    std::uint64_t unmerged = 0;
    for (std::size_t k = merged; k < plan.count; ++k) unmerged += results[k].scanned;
    state.scanned_total->fetch_sub(unmerged, std::memory_order_relaxed);
  }
  // Segments not merged are dropped with whatever they hold.
  for (std::size_t k = 0; k < plan.count; ++k) results[k].listener.reset();
  if (outcome == SegmentsResult::ended_at_ctrl_z) {
    platform::end_at_ctrl_z(log);
  } else if (outcome == SegmentsResult::done && !move_to(log, source, resume_at)) {
    outcome = SegmentsResult::failed;
  }
  return outcome;
}

}  // namespace nuvik::scan
