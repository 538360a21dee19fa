// Inside the callers-log scanner: the scan state that both readers keep (the record state of the
// rules, the weekday of the current date, the progress row not yet on the console) and what
// they share to apply the rules' effects. Not for use outside analysis/.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/callers_log.h"
#include "analysis/logon_listener.h"
#include "analysis/packed_text.h"
#include "analysis/record_rules.h"
#include "platform/console.h"
#include "platform/text_stream.h"

namespace nuvik::scan {

// Console places of the progress row, counted from 1.
inline constexpr int kProgressRow = 13;
inline constexpr int kProgressLabelColumn = 5;
inline constexpr int kProgressNumberColumn = 23;
inline constexpr std::string_view kProgressLabel = "Processing Caller ";
// What one caller line can show: "#" and the number.
inline constexpr std::size_t kShownNumberChars = rules::kCallerNumberChars + 1;

// A caller number as the progress row shows it: "#", then every byte of the raw number but its
// spaces (tabs and every other byte are shown). Both readers build it this way, the exact one for
// each caller line and the block scanner only for the few numbers that reach new cells.
struct ShownNumber {
  std::array<char, kShownNumberChars> bytes;
  std::size_t length = 0;
  bool bell = false;  // one of its bytes rings the bell and takes no cell
  [[nodiscard]] std::string_view view() const { return {bytes.data(), length}; }
};
[[gnu::always_inline]] inline ShownNumber shown_number(std::string_view number) {
  ShownNumber shown;
  shown.bytes[0] = '#';
  std::size_t length = 1;
  bool bell = false;
  for (const char c : number.substr(0, rules::kCallerNumberChars)) {
    // Written whatever it is, kept only when it is no space: no branch a byte.
    shown.bytes[length] = c;
    length += c != ' ' ? 1 : 0;
    bell = bell || c == platform::kBell;
  }
  shown.length = length;
  shown.bell = bell;
  return shown;
}

// The weekday index of a segment's logons before it knows its date (see ScanState::to_weekday).
inline constexpr int kUndated = static_cast<int>(kWeekdays);

// The scan loop hands out blocks that end at a piece end within this many bytes.
inline constexpr std::size_t kBlockBytes = 64 * 1024;

struct ScanState {
  CallerTally* tally = nullptr;
  LogonListener* listener = nullptr;  // null: nobody beyond the tally listens
  bool hears_dates = false;           // the listener hears record dates
  // The console, or null for a segment scanned on a thread of its own, which keeps its progress
  // row here for the merge and never touches the screen.
  platform::ConsoleScreen* screen = nullptr;
  // Set in a segment that met what only the serial scan can settle in its turn: a caller number
  // that rings the bell (only the console shows it rightly), or a logon that a listener would
  // hear before the segment knows its date. The segment is given up and read again in order.
  bool needs_serial = false;
  // False when no terminal will ever show the console (none was attached): the caller numbers
  // then never reach the progress row, which spares their work on every record.
  bool numbers_shown = true;
  bool exclude_local = false;
  rules::RecordState record;
  // Weekday of tally->to_date, worked out once each time the date changes; kUndated in a segment
  // that starts inside the log, until a record's second line sets its date.
  int to_weekday = 0;
  // Logons such a segment counted before that (in tally->total, in no weekday's count): they
  // belong to the date the segments before leave, and the merge counts them there.
  std::int32_t undated_logons = 0;
  // A record's second line has set tally->to_date since the scan began. A segment that holds no
  // such line (a lone caller line at the end of what exists) leaves the date of the segments
  // before it standing.
  bool date_moved = false;
  // The weekday of the last date looked up (records mostly share the date of the one before),
  // and that of the empty date, which a second line without a logon date sets.
  LastDate<int> last_weekday;
  int empty_weekday = 0;
  // Progress row not yet on the console: the bytes that the caller numbers since the last
  // flush wrote from column 23 on, as far as the longest of them reached, and the length of
  // the last one (where the cursor ends). Written out in one go by flush_progress.
  std::array<char, kShownNumberChars> progress{};
  std::size_t progress_reach = 0;
  std::size_t progress_last = 0;
  // The raw log bytes (CRs and all) this state's reader has gone through, added up a block at a
  // time, and where they are told to a progress bar painted by another thread (null: nobody
  // watches). Each segment of a parallel scan adds its own there as it goes, so the bar moves
  // while they run, not only as they merge.
  std::uint64_t scanned = 0;
  std::atomic<std::uint64_t>* scanned_total = nullptr;
};

// Starts a scan into `tally`; `screen` null for a segment (see ScanState::screen).
void begin_scan(ScanState& state, CallerTally& tally, platform::ConsoleScreen* screen,
                bool exclude_local, LogonListener* listener = nullptr);

// Reads the log from where it stands to its end (or to a Ctrl-Z), block by block and piece by
// piece. Leaves the end of the log (finish_scan) to the caller, as a segment has none.
void scan_stream(ScanState& state, platform::TextReader& log);

enum class SegmentsResult {
  not_used,         // too small, no file, one processor: the serial scan reads it all
  done,             // the segments are merged; the log reader stands where they ended
  ended_at_ctrl_z,  // a segment met a Ctrl-Z: the log ends there
  failed,           // a read error: the tally is incomplete
};
// The segment-parallel scan of the part of the log that exists now, split into segments that
// threads scan with the same rules; their results are merged in log order into `state` (and
// shown on the console as they come in), giving exactly what the serial scan gives. Tuned, and
// read through a source of the tests' own, as `options` say.
SegmentsResult scan_segments(ScanState& state, platform::TextReader& log,
                             const ScanOptions& options);

// The weekday of a date text, through the state's one-date cache.
int weekday_of_current(ScanState& state, std::string_view date);

// The exact reader: one piece as the text stream gives it (CRs gone, line end kept).
void scan_piece(ScanState& state, std::string_view piece);

// The end of the log: a caller line with no second line still gives its (empty) date.
void finish_scan(ScanState& state);

// Brings the console up to date with the caller numbers shown so far: afterwards the cells
// and the cursor are as if every number had been written to the console in its turn.
void flush_progress(ScanState& state);

// Block scanner: raw log bytes from a piece boundary to a piece end (an LF, or the 256th
// character of a longer line). When the block holds nothing that the piece rules could treat
// differently from plain lines (a CR that is not part of CR LF, a Ctrl-Z, a BEL), applies every
// piece and returns true; otherwise changes nothing and returns false, and the block is read
// exactly. The bytes after the block, up to platform::kReadSlack of them, must be readable.
bool scan_block_fast(ScanState& state, std::span<const char> block);

// Tests compare the two readers: false makes every block go to the exact reader.
void use_block_scanner(bool enabled);
// Tests compare the bitmap passes: the block scanner uses the one asked for (the AVX2 one only
// where it can run: elsewhere the best one), by default the best this machine runs.
enum class BitmapPass { best, avx2, portable };
void use_bitmap_pass(BitmapPass pass);

}  // namespace nuvik::scan
