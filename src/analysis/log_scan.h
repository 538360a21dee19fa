// Inside the callers-log scanner: the scan state that both readers keep (the record state of the
// rules, the weekday of the current date, the progress row not yet on the console) and what
// they share to apply the rules' effects. Not for use outside analysis/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/logon_sink.h"
#include "analysis/record_rules.h"
#include "platform/console.h"

namespace nuvik::scan {

// Console places of the progress row, counted from 1.
inline constexpr int kProgressRow = 13;
inline constexpr int kProgressLabelColumn = 5;
inline constexpr int kProgressNumberColumn = 23;
inline constexpr std::string_view kProgressLabel = "Processing Caller ";
// What one caller line can show: "#" and the number.
inline constexpr std::size_t kShownNumberChars = rules::kCallerNumberChars + 1;
// The scan loop hands out blocks that end at a piece end within this many bytes.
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
  const LogonSink* sink = nullptr;  // null: nobody beyond the tally listens
  platform::ConsoleScreen* screen = nullptr;
  bool exclude_local = false;
  rules::RecordState record;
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
                bool exclude_local, const LogonSink* sink = nullptr);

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
// Tests compare the bitmap passes: true makes the block scanner use the portable pass even
// where the vector pass could run.
void use_portable_bitmaps(bool enabled);

}  // namespace nuvik::scan
