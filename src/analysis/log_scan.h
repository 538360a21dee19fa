// Inside the callers-log scanner: the record state shared by the exact line-by-line reader and
// the block scanner, so that both apply one set of record rules. Not for use outside analysis/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "analysis/callers_log.h"
#include "platform/console.h"

namespace nuvik::scan {

inline constexpr std::string_view kHeaderMarker = ">>> This callers log was started at ";
inline constexpr std::string_view kStartDateMarker = " on ";
inline constexpr std::string_view kCallerMarker = "CALLER #";
inline constexpr std::string_view kCalledAtMarker = " called at ";
inline constexpr std::string_view kUsingNodeMarker = " using Node ";
inline constexpr std::string_view kLocalMarker = " LOCAL LOG ON";
// The logon date stands this far from the first character of " called at ".
inline constexpr std::size_t kDateOffset = 23;
inline constexpr std::size_t kCallerNumberChars = kLinePieceChars - kCallerMarker.size();
// Console places of the progress row, counted from 1.
inline constexpr int kProgressRow = 13;
inline constexpr int kProgressLabelColumn = 5;
inline constexpr int kProgressNumberColumn = 23;
inline constexpr std::string_view kProgressLabel = "Processing Caller ";
// What one caller line can show: "#" and the number.
inline constexpr std::size_t kShownNumberChars = kCallerNumberChars + 1;
// The scan loop hands out blocks that end at a line end within this many bytes.
inline constexpr std::size_t kBlockBytes = 64 * 1024;

// A date text of at most 8 bytes as one integer, byte k in bits 8k to 8k + 7: two dates are the
// same text exactly when their packed forms are equal.
struct PackedDate {
  std::uint64_t bits = 0;
  std::size_t length = 0;
  bool operator==(const PackedDate&) const = default;
};
PackedDate pack_date(std::string_view date);

struct ScanState {
  CallerTally* tally = nullptr;
  platform::ConsoleScreen* screen = nullptr;
  bool exclude_local = false;
  // The line before was a caller line, so the next line is its record's second line.
  bool expect_second_line = false;
  // Weekday of tally->to_date, worked out once each time the date changes.
  int to_weekday = 0;
  // Caller lines set the date to empty and their logon lines set it back, mostly to the date
  // of the record before: the last non-empty date and its weekday save working it out again.
  PackedDate known_date;
  int known_weekday = 0;
  int empty_weekday = 0;
  // Progress row not yet on the console: the bytes that the caller numbers since the last
  // flush wrote from column 23 on, as far as the longest of them reached, and the length of
  // the last one (where the cursor ends). Written out in one go by flush_progress.
  std::array<char, kShownNumberChars> progress{};
  std::size_t progress_reach = 0;
  std::size_t progress_last = 0;
};

void begin_scan(ScanState& state, CallerTally& tally, platform::ConsoleScreen& screen,
                bool exclude_local);

// What a line holds, as found by either reader. Positions count from the line's first byte.
struct LineFacts {
  std::size_t caller_at = std::string_view::npos;  // first "CALLER #"
  std::size_t called_at = std::string_view::npos;  // first " called at "
  bool using_node = false;
  bool local = false;
};

// Applies one line to the record state. `content` is the line without its line end (no CR,
// no LF): what a date or a caller number may run up to.
void apply_line(ScanState& state, std::string_view content, const LineFacts& facts);

// The exact reader: one piece as the text stream gives it (CRs gone, line end kept).
void scan_piece(ScanState& state, std::string_view piece);

// The end of the log: a caller line with no second line still gives its (empty) date.
void finish_scan(ScanState& state);

// Brings the console up to date with the caller numbers shown so far: afterwards the cells
// and the cursor are as if every number had been written to the console in its turn.
void flush_progress(ScanState& state);

// Block scanner: raw log bytes from a piece boundary to just after a line end (LF). When the
// block holds nothing that the piece rules could treat differently from plain lines (a CR
// that is not part of CR LF, a Ctrl-Z, a line over 255 characters), applies every line and
// returns true; otherwise changes nothing and returns false, and the block is read exactly.
// The bytes after the block, up to platform::kReadSlack of them, must be readable.
bool scan_block_fast(ScanState& state, std::span<const char> block);

// Tests compare the two readers: false makes every block go to the exact reader.
void use_block_scanner(bool enabled);
// Tests compare the bitmap passes: true makes the block scanner use the portable pass even
// where the vector pass could run.
void use_portable_bitmaps(bool enabled);

}  // namespace nuvik::scan
