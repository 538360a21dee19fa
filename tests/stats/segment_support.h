// Test helpers for every listener to the scan: a callers log held in memory read the way the
// programs read it (the first line to the header rule, the rest to the scan), or split at caller
// lines into segments scanned into contexts of their own and merged in log order, as a parallel
// scan does. Needs only the core.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/callers_log.h"
#include "platform/text_stream.h"
#include "scan_support.h"

namespace segment_support {

// Reads `text` as a whole log or as a segment of one (no header line), the segmented scan tuned
// by `tuning` (by default as for a file of that length). Returns how many segments it merged.
inline std::size_t scan_text(std::string_view text, bool whole_log, bool exclude_local,
                             nuvik::CallerTally& tally, nuvik::LogonListener& listener,
                             const nuvik::SegmentTuning& tuning = {}) {
  // A segment is read after an empty first line, which holds no header.
  std::string storage = whole_log ? std::string(text) : "\n" + std::string(text);
  const std::size_t length = storage.size();
  storage.append(nuvik::platform::kReadSlack, '\0');
  const std::string_view view(storage.data(), length);
  nuvik::platform::TextReader reader = nuvik::platform::text_reader_for_memory(view);
  const scan_support::MemorySource source(view);
  nuvik::ScanOptions options;
  options.exclude_local = exclude_local;
  options.listener = &listener;
  options.tuning = tuning;
  options.segment_source = &source;
  std::size_t merged = 0;
  options.segments_merged = &merged;
  (void)nuvik::scan_callers_log(reader, tally, options);
  return merged;
}

// Where the log's caller records start, as the record rules see them: a line with "CALLER #"
// that is not itself the second line of a record. Lines are short in these tests (no pieces).
inline std::vector<std::size_t> record_starts(std::string_view log) {
  std::vector<std::size_t> starts;
  bool second_line = false;
  std::size_t at = log.find('\n');  // the header line is never a record
  while (at != std::string_view::npos && at + 1 < log.size()) {
    const std::size_t begin = at + 1;
    at = log.find('\n', begin);
    const std::string_view line = log.substr(begin, at == std::string_view::npos ? at : at - begin);
    if (second_line) {
      second_line = false;
    } else if (line.find("CALLER #") != std::string_view::npos) {
      starts.push_back(begin);
      second_line = true;
    }
  }
  return starts;
}

// The listener's segments as a parallel scan would use them: the log cut before every
// `every`-th record, each part scanned into a fresh segment listener from new_segment, and the
// segments merged into `listener` in log order.
inline void scan_in_segments(std::string_view log, nuvik::LogonListener& listener,
                             std::size_t every, bool exclude_local = false) {
  std::vector<std::size_t> cuts;
  const std::vector<std::size_t> starts = record_starts(log);
  for (std::size_t k = 0; k < starts.size(); k += every) cuts.push_back(starts[k]);
  cuts.push_back(log.size());
  std::size_t begin = 0;
  for (const std::size_t cut : cuts) {
    if (cut < begin) continue;
    const std::unique_ptr<nuvik::LogonListener> part = listener.new_segment();
    nuvik::CallerTally ignored;
    scan_text(log.substr(begin, cut - begin), begin == 0, exclude_local, ignored, *part);
    listener.merge_segment(*part);
    begin = cut;
  }
}

// A logon line as the BBS writes it.
inline std::string logon_line(std::string_view name, std::string_view time, std::string_view date,
                              std::string_view node, std::string_view speed) {
  std::string line = std::string(name) + " called at " + std::string(time) + " on " +
                     std::string(date) + " using Node " + std::string(node);
  line += speed == "LOCAL" ? std::string(" LOCAL LOG ON") : " at " + std::string(speed) + " baud";
  return line;
}

}  // namespace segment_support
