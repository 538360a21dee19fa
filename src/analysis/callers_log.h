// Callers-log scanner: the "from" date of the header line, then one pass over the rest of the
// log that counts every logon line under the weekday of the current caller record's date.
// Shows the caller numbers on console row 13; reports nothing itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/logon_listener.h"
#include "platform/text_stream.h"

namespace nuvik {

// Why a scan failed when the log reader says it was cut short (TextReader::cut_short): the words
// both programs give on standard error, since the system has none for it.
inline constexpr std::string_view kLogCutShortCause =
    "the callers log was cut short during the scan";

// Takes the "from" date out of the log's first line when it is the header line.
void read_log_header(std::string_view first_line, CallerTally& tally);
// Reads the first line of the open log (the empty line for an empty log) and takes the "from"
// date out of it. False on a read error, or when the log was cut short under it.
bool read_log_header(platform::TextReader& log, CallerTally& tally);

namespace scan {
struct SegmentSource;
}

// The segment-parallel scan's tuning: the segment size and thread count (0: chosen for the
// machine and the log), and the smallest log worth threads (0: the scan's own). A segment size
// makes the scan go to segments whatever the log and the machine, so that tests put segment
// edges into small logs.
struct SegmentTuning {
  std::uint64_t segment_bytes = 0;
  int threads = 0;
  std::uint64_t smallest_log = 0;
};

// How a scan goes. `listener`, when given, hears of every record date and counted logon.
// `numbers_shown` false when no terminal will ever show the console: the caller numbers then
// stay off its progress row. `scanned_bytes`, when given, grows by the raw bytes of the log the
// scan has gone through, a block at a time on every thread that scans, for a progress bar painted
// by another thread.
struct ScanOptions {
  bool exclude_local = false;  // local logons are left out of the count
  LogonListener* listener = nullptr;
  bool numbers_shown = true;
  std::atomic<std::uint64_t>* scanned_bytes = nullptr;
  SegmentTuning tuning;
  // Tests: where the segmented scan reads the log by position (null: the log reader's own file),
  // and where it tells how many segments it merged (0 when it did not use them).
  const scan::SegmentSource* segment_source = nullptr;
  std::size_t* segments_merged = nullptr;
};

// Reads the callers log from where `log` stands (its start) to its end, as the file is found
// while reading: the first line goes to read_log_header whatever it holds, the rest to the record
// rules, and the tally is filled (its counts go on from what it holds, so a fresh tally counts
// the log's logons). False on a read error, or when the log was cut short under the scan
// (log.cut_short): the tally is then incomplete.
bool scan_callers_log(platform::TextReader& log, CallerTally& tally,
                      const ScanOptions& options = {});
// The same in two steps, for the bulletins, whose run reads the header line before it opens any
// bulletin: read_log_header(log, tally), then this, from the log's second line on.
bool scan_log_after_header(platform::TextReader& log, CallerTally& tally,
                           const ScanOptions& options = {});

}  // namespace nuvik
