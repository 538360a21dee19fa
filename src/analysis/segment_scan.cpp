// The segment-parallel scan, in four parts: the source (the log's file, read by position), the
// plan (where the segments are cut), the pool (threads that scan the segments with the same
// readers and rules) and the merge (their results, in log order, into the whole scan). A cut
// goes where a short caller line follows a short line without a caller marker, so the piece
// before it cannot make the caller line a record's second line, and that caller line's second
// line sets the current date before anything in the segment is counted; inside a long line or a
// run without line ends, at a piece boundary (see Planner). What a segment counts before it knows
// its date is counted by the merge under the date the segments before it leave. Anything a
// segment cannot settle alone (a caller number that rings the bell, a logon a listener must hear
// with its date before the segment knows it, counts near their limit) sends the scan back to the
// serial reader from that segment on; a Ctrl-Z ends the log where it stands.
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>

#include "analysis/block_bitmaps.h"
#include "analysis/log_scan.h"
#include "analysis/record_rules.h"
#include "analysis/segment_source.h"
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
// With a listener each segment has a listener of its own (nuvik-stats' tables, the days of a
// date window): no more than this many at once.
constexpr int kMostListenedThreads = 8;
constexpr std::size_t kMostSegments = static_cast<std::size_t>(kMostThreads) * 8;
constexpr std::uint64_t kSmallestSegment = std::uint64_t{1} << 20;
// A cut is looked for this far after its planned place, and the lines at a cut must be this
// short: each is then one piece whatever its line end.
constexpr std::size_t kCutWindow = 64 * 1024;
// The first window a cut is looked for in: mostly a few lines on are enough, and the plan reads
// before any thread starts.
constexpr std::size_t kFirstCutWindow = 4 * 1024;
constexpr std::uint64_t kCutReach = std::uint64_t{1} << 20;
constexpr std::size_t kLongestCutLine = 250;
// The segments end at the last line end before the end of the log as found; it is looked for
// this far back.
constexpr std::uint64_t kEndReach = std::uint64_t{1} << 20;
// The start of a long line that a cut falls in is looked for backwards this much at a time.
constexpr std::size_t kLongWindow = 256 * 1024;
constexpr std::size_t kSegmentBuffer = 192 * 1024;

// ---- The source: the log reader's own file, read by position.

struct FileSource final : SegmentSource {
  explicit FileSource(int log_fd) : fd(log_fd) {}
  int fd;

  bool locate(const platform::TextReader& log, std::uint64_t& start,
              std::uint64_t& length) const override {
    // Only a file that holds still where it is: a pipe's bytes come once, in order, and a reader
    // of one range already is a segment.
    std::uint64_t file_length = 0;
    if (fd < 0 || log.by_position || log.source_done ||
        !platform::regular_file_length(fd, file_length)) {
      return false;
    }
    start = platform::reader_offset(log);
    length = file_length > start ? file_length - start : 0;
    return true;
  }
  std::int64_t read_at(std::uint64_t offset, std::span<char> out) const override {
    return platform::read_file_at(fd, offset, out);
  }
  platform::TextReader reader_for(std::uint64_t begin, std::uint64_t end,
                                  std::span<char> buffer) const override {
    return platform::text_reader_for_range(fd, begin, end, buffer);
  }
  bool move_to(platform::TextReader& log, std::uint64_t offset) const override {
    return platform::move_reader_to(log, offset);
  }
};

// What the plan reads through: the source and the part of the log that exists now.
struct Span {
  const SegmentSource& source;
  std::uint64_t start = 0;   // the scan's start
  std::uint64_t length = 0;  // offsets [start, start + length) exist
};

// ---- The plan.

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

struct Segment {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

struct Plan {
  std::array<Segment, kMostSegments> segments{};
  std::size_t count = 0;
};

// Where the segments may begin and end. A cut goes at a line boundary where possible (see the top
// of the file). Inside a line longer than a piece, or a run of bytes without any line end (the
// NUL tail of a power cut), it goes at a piece boundary: a piece of such a line starts every 256
// characters from the line's start, so a segment that begins there reads the very pieces one
// pass reads. The piece before the cut must hold no caller marker, so that the cut's piece is no
// record's second line; what the segment counts before its first record date falls on the date
// of the segments before it, which the merge knows. Only a line without a CR is cut so: a CR is
// dropped on reading and moves every piece boundary after it.
class Planner {
 public:
  explicit Planner(const Span& log) : log_(log) {}

  // The offset just after the last line end before the end of what exists, or in a long line
  // that runs to that end, its last piece boundary; 0 when there is none near the end.
  std::uint64_t find_end() {
    const std::uint64_t end = log_.start + log_.length;
    std::uint64_t stop = end;
    while (stop > log_.start && end - stop < kEndReach) {
      const std::uint64_t from = stop - std::min<std::uint64_t>(stop - log_.start, kCutWindow);
      const std::int64_t got = log_.source.read_at(from, {window_.data(), stop - from});
      if (got != static_cast<std::int64_t>(stop - from)) return 0;
      const std::size_t last = std::string_view(window_.data(), stop - from).rfind('\n');
      if (last != std::string_view::npos) return from + last + 1;
      stop = from;
    }
    std::uint64_t line = 0;
    if (!line_start(end, line)) return 0;
    return line + (end - line) / kLinePieceChars * kLinePieceChars;
  }

  // The segments of [log.start, end): planned evenly, each cut moved on to the next place it may
  // go at.
  Plan plan(std::uint64_t end, std::uint64_t target) {
    Plan plan;
    const std::uint64_t begin = log_.start;
    const std::uint64_t span = end - begin;
    const auto wanted = static_cast<std::size_t>(
        std::clamp<std::uint64_t>((span + target - 1) / target, 1, kMostSegments));
    std::uint64_t segment_begin = begin;
    for (std::size_t k = 1; k < wanted; ++k) {
      const std::uint64_t planned = begin + span / wanted * k;
      if (planned <= segment_begin) continue;
      std::uint64_t cut = find_line_cut(planned, end);
      if (cut == 0) cut = find_piece_cut(planned, end);
      if (cut == 0 || cut <= segment_begin) continue;
      plan.segments[plan.count++] = {segment_begin, cut};
      segment_begin = cut;
    }
    plan.segments[plan.count++] = {segment_begin, end};
    return plan;
  }

 private:
  // The first cut at or after `from` and before `limit` at a line boundary: the start of a plain
  // short caller line whose line before is a plain short line without a caller marker. 0 when
  // there is none near, or `from` is in a line longer than the window.
  std::uint64_t find_line_cut(std::uint64_t from, std::uint64_t limit) {
    constexpr std::size_t kUnknown = std::string_view::npos;
    std::uint64_t at = from;
    const std::uint64_t reach = std::min(limit, from + kCutReach);
    for (std::size_t window = kFirstCutWindow; at < reach;
         window = std::min(4 * window, kCutWindow)) {
      // The window starts a line's length early, so the line before a cut is in it too.
      const std::uint64_t window_start =
          std::max(log_.start, at - std::min<std::uint64_t>(at, kLongestCutLine));
      const std::int64_t got =
          log_.source.read_at(window_start, {window_.data(), window + kLongestCutLine});
      if (got <= 0) return 0;
      const std::string_view bytes(window_.data(), static_cast<std::size_t>(got));
      // Lines are known from the first line end on, or from the start when that is the log's.
      std::size_t line_start = window_start == log_.start ? 0 : kUnknown;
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

  // The first piece boundary at or after `from` and before `limit` inside the line that holds
  // `from`, whose piece before holds no caller marker; 0 when there is none near, or the line
  // ends or holds a CR first.
  std::uint64_t find_piece_cut(std::uint64_t from, std::uint64_t limit) {
    std::uint64_t line = 0;
    if (from <= log_.start || !line_start(from, line)) return 0;
    std::uint64_t cut =
        line + (from - line + kLinePieceChars - 1) / kLinePieceChars * kLinePieceChars;
    for (; cut < limit && cut - from < kCutReach; cut += kLinePieceChars) {
      // The piece before the cut; together with what line_start saw, the line has no line end
      // and no CR from its start to the cut.
      const std::int64_t got =
          log_.source.read_at(cut - kLinePieceChars, {window_.data(), kLinePieceChars});
      if (got != static_cast<std::int64_t>(kLinePieceChars)) return 0;
      const std::string_view piece(window_.data(), kLinePieceChars);
      if (piece.find_first_of("\r\n") != std::string_view::npos) return 0;
      if (!holds_caller_marker(piece)) return cut;
    }
    return 0;
  }

  // Where the line that holds the byte before `at` starts: after the last line end before `at`,
  // or at the scan's start. False when that line holds a CR before `at`, or the bytes cannot be
  // read. What it learns of a long line is kept, so that the cuts in one line read it once.
  bool line_start(std::uint64_t at, std::uint64_t& start) {
    if (open_.known_to != 0 && open_.start < at && at <= open_.known_to) {
      start = open_.start;
      return !open_.has_cr;
    }
    // Back to the part of the line already known, if `at` lies after it in the same line.
    const bool joins = open_.known_to != 0 && open_.known_to <= at;
    const std::uint64_t low = joins ? open_.known_to : log_.start;
    bool cr = false;
    std::uint64_t high = at;
    OpenLine found{log_.start, at, false};
    bool ended = false;
    while (high > low && !ended) {
      const std::uint64_t from = high - std::min<std::uint64_t>(high - low, long_window_.size());
      const std::int64_t got = log_.source.read_at(from, {long_window_.data(), high - from});
      if (got != static_cast<std::int64_t>(high - from)) return false;
      const LastLineEnd last = last_line_end(long_window_.data(), high - from);
      cr = cr || last.cr_after;
      if (last.at != kNoLineEnd) {
        found.start = from + last.at + 1;
        ended = true;
      }
      high = from;
    }
    if (!ended && joins) found.start = open_.start;
    found.has_cr = cr || (!ended && joins && open_.has_cr);
    open_ = found;
    start = found.start;
    return !found.has_cr;
  }

  // A stretch without a line end that the plan has read: the line that starts at `start` runs
  // on at least to `known_to` (0: nothing known), with a CR in it when `has_cr`.
  struct OpenLine {
    std::uint64_t start = 0;
    std::uint64_t known_to = 0;
    bool has_cr = false;
  };

  const Span& log_;
  OpenLine open_;
  // Reading room of the plan, kept for the next scan: it is large for reading long lines.
  static inline std::array<char, kCutWindow + kLongestCutLine> window_;
  static inline std::array<char, kLongWindow> long_window_;
};

// ---- The pool.

// What a segment leaves for the merge: its scan's state and reader as they ended.
struct SegmentResult {
  CallerTally tally;
  ScanState state;  // state.tally is `tally`
  platform::TextReader reader;
  std::unique_ptr<LogonListener> listener;  // the segment's own, until it is merged or dropped
  bool done = false;
};

// Scans one segment into its result. The first starts where the whole scan stands, with its
// date; every later one starts without a date of its own (kUndated) until a record's second line
// gives it one.
void scan_segment(const SegmentSource& source, const Segment& segment, bool first,
                  const ScanState& whole, SegmentResult& result) {
  thread_local std::array<char, kSegmentBuffer + platform::kReadSlack> buffer;
  platform::TextReader& reader = result.reader;
  reader = source.reader_for(segment.begin, segment.end, buffer);
  ScanState& state = result.state;
  if (first) result.tally.to_date = whole.tally->to_date;
  begin_scan(state, result.tally, nullptr, whole.exclude_local, result.listener.get());
  if (!first) state.to_weekday = kUndated;
  state.numbers_shown = whole.numbers_shown;
  state.scanned_total = whole.scanned_total;
  scan_stream(state, reader);
  // The segment's bytes were there when it was planned: a read that ends before them found the
  // log cut short (a rotation, a BBS that starts it afresh), and the rest would be counted from
  // other bytes than the ones planned.
  if (!reader.failed && !reader.ctrl_z_seen && !state.needs_serial &&
      state.scanned < segment.end - segment.begin) {
    reader.failed = true;
    reader.cut_short = true;
  }
}

// What the threads share: the plan, the next segment to take, and the results in log order.
struct Work {
  const SegmentSource* source = nullptr;
  const Plan* plan = nullptr;
  const ScanState* whole = nullptr;
  std::array<SegmentResult, kMostSegments>* results = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable finished;
};

// The threads that scan the segments of one plan, each taking the next one until none is left
// or the pool is stopped. Its destructor stops and joins them, so no thread outlives the scan
// however the merge ends.
class SegmentPool {
 public:
  SegmentPool(Work& work, std::size_t threads) : work_(work) {
    const std::size_t wanted = std::min({threads, work.plan->count, threads_.size()});
    // The system may refuse a thread (a limit on a user's processes, a container's cap on
    // tasks): the ones that started take every segment in turn, and with none at all this thread
    // scans them itself, before the merge asks for the first.
    for (; started_ < wanted; ++started_) {
      try {
        threads_[started_] = std::thread(run, std::ref(work_));
      } catch (const std::system_error&) {
        break;
      }
    }
    if (started_ == 0) run(work_);
  }
  ~SegmentPool() {
    work_.stop = true;
    for (std::size_t t = 0; t < started_; ++t) threads_[t].join();
  }
  SegmentPool(const SegmentPool&) = delete;
  SegmentPool& operator=(const SegmentPool&) = delete;

  // The k-th segment's result, once its thread is done with it.
  SegmentResult& finished(std::size_t k) {
    SegmentResult& result = (*work_.results)[k];
    std::unique_lock<std::mutex> hold(work_.lock);
    work_.finished.wait(hold, [&] { return result.done; });
    return result;
  }

 private:
  static void run(Work& work) {
    for (;;) {
      const std::size_t k = work.next.fetch_add(1);
      if (k >= work.plan->count || work.stop) return;
      SegmentResult& result = (*work.results)[k];
      scan_segment(*work.source, work.plan->segments[k], k == 0, *work.whole, result);
      {
        const std::lock_guard<std::mutex> hold(work.lock);
        result.done = true;
      }
      work.finished.notify_all();
    }
  }

  Work& work_;
  std::array<std::thread, kMostThreads> threads_;
  std::size_t started_ = 0;
};

// ---- The merge.

// Adds a finished segment to the whole scan, as if its pieces had been read here in order.
// False when it cannot be added exactly (counts that would pass their limit).
bool merge(ScanState& state, SegmentResult& result) {
  CallerTally& tally = *state.tally;
  const ScanState& part = result.state;
  if (result.tally.total > INT32_MAX - tally.total) return false;
  for (std::size_t day = 0; day < tally.counts.size(); ++day) {
    tally.counts[day] += result.tally.counts[day];
  }
  // What the segment counted before it knew its date falls on the date the segments before it
  // leave, as it does in one pass.
  tally.counts[static_cast<std::size_t>(state.to_weekday)] += part.undated_logons;
  tally.total += result.tally.total;
  if (!tally.from_known && result.tally.from_known) {
    tally.from_date = result.tally.from_date;
    tally.from_known = true;
  }
  // A record's second line in the segment set its date, and from there on it counted under its
  // own dates. A segment without one (only a caller line at the end of what exists, a part of a
  // long line) keeps the date of the ones before.
  if (part.date_moved) {
    tally.to_date = result.tally.to_date;
    state.to_weekday = part.to_weekday;
    state.date_moved = true;
  }
  state.record = part.record;
  // Each cell of the progress row holds the byte of the latest number that reached it.
  std::copy_n(part.progress.begin(), part.progress_reach, state.progress.begin());
  if (part.progress_reach > 0) state.progress_last = part.progress_last;
  state.progress_reach = std::max(state.progress_reach, part.progress_reach);
  if (state.listener != nullptr) state.listener->merge_segment(*result.listener);
  return true;
}

// How the merge in order ended.
struct MergeEnd {
  SegmentsResult outcome = SegmentsResult::done;
  std::size_t merged = 0;    // segments merged, from the first on
  std::uint64_t resume = 0;  // where the serial reader goes on, after `done`
};

// Merges the segments into `state` in log order as their threads finish them, showing the
// console's progress as it goes, until all are in or one cannot be (a read failure, a Ctrl-Z, a
// segment the serial reader must read).
MergeEnd merge_in_order(ScanState& state, platform::TextReader& log, const Plan& plan,
                        SegmentPool& pool) {
  MergeEnd end;
  end.resume = plan.segments[plan.count - 1].end;
  for (; end.merged < plan.count; ++end.merged) {
    SegmentResult& result = pool.finished(end.merged);
    if (result.reader.failed) {
      log.failed = true;
      log.error = result.reader.error;
      log.cut_short = result.reader.cut_short;
      end.outcome = SegmentsResult::failed;
      break;
    }
    if (result.state.needs_serial || !merge(state, result)) {
      // From here on in order, on this thread: the console shows each number in its turn.
      end.resume = plan.segments[end.merged].begin;
      break;
    }
    flush_progress(state);
    if (state.screen != nullptr) platform::console_present_throttled(*state.screen);
    if (result.reader.ctrl_z_seen) {
      end.outcome = SegmentsResult::ended_at_ctrl_z;
      ++end.merged;
      break;
    }
  }
  return end;
}

}  // namespace

SegmentsResult scan_segments(ScanState& state, platform::TextReader& log,
                             const ScanOptions& options) {
  if (options.segments_merged != nullptr) *options.segments_merged = 0;
  const SegmentTuning& tuning = options.tuning;
  // A segment size set by a test makes the scan go to segments whatever the log and machine.
  const std::uint64_t segment_bytes =
      tuning.segment_bytes != 0 ? tuning.segment_bytes : platform::fault_seam_segment_bytes();
  const bool tuned = segment_bytes != 0;
  const FileSource file(log.fd);
  Span span{options.segment_source != nullptr ? *options.segment_source : file};
  if (!span.source.locate(log, span.start, span.length)) return SegmentsResult::not_used;
  const std::uint64_t smallest = tuning.smallest_log != 0 ? tuning.smallest_log : kSmallestLog;
  if (span.length == 0 || (!tuned && span.length < smallest)) return SegmentsResult::not_used;
  const int threads =
      tuning.threads != 0 ? tuning.threads : std::min(platform::usable_processors(), kMostThreads);
  if (threads < 2 && !tuned) return SegmentsResult::not_used;

  Planner planner(span);
  const std::uint64_t end = planner.find_end();
  if (end <= span.start) return SegmentsResult::not_used;
  // A listener holds a listener for each segment until it is merged: then one segment a thread,
  // on at most kMostListenedThreads, keeps its memory in bounds.
  const std::uint64_t segments_wanted =
      state.listener != nullptr
          ? static_cast<std::uint64_t>(std::min(threads, kMostListenedThreads))
          : static_cast<std::uint64_t>(threads) * kSegmentsPerThread;
  const std::uint64_t target =
      tuned ? segment_bytes : std::max(kSmallestSegment, (end - span.start) / segments_wanted);
  static Plan plan;
  plan = planner.plan(end, target);
  if (plan.count < 2 && !tuned) return SegmentsResult::not_used;

  // Made for a scan that goes to segments only: a static array of them would be initialised data
  // in every program.
  const auto results_storage = std::make_unique<std::array<SegmentResult, kMostSegments>>();
  std::array<SegmentResult, kMostSegments>& results = *results_storage;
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
  work.source = &span.source;
  work.plan = &plan;
  work.whole = &state;
  work.results = &results;
  MergeEnd merged;
  {
    SegmentPool pool(work, static_cast<std::size_t>(std::max(1, threads)));
    merged = merge_in_order(state, log, plan, pool);
  }
  if (options.segments_merged != nullptr) *options.segments_merged = merged.merged;
  // The bytes of segments not merged are read again in order (or lie past the log's end): they
  // are taken back from the watcher's count, so that every byte counts once.
  if (state.scanned_total != nullptr) {
    std::uint64_t unmerged = 0;
    for (std::size_t k = merged.merged; k < plan.count; ++k) unmerged += results[k].state.scanned;
    state.scanned_total->fetch_sub(unmerged, std::memory_order_relaxed);
  }
  // Segments not merged are dropped with whatever they hold.
  for (std::size_t k = 0; k < plan.count; ++k) results[k].listener.reset();
  if (merged.outcome == SegmentsResult::ended_at_ctrl_z) {
    platform::end_at_ctrl_z(log);
  } else if (merged.outcome == SegmentsResult::done && !span.source.move_to(log, merged.resume)) {
    merged.outcome = SegmentsResult::failed;
  }
  return merged.outcome;
}

}  // namespace nuvik::scan
