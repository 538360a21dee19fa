// Test helper: the callers-log scan over an in-memory log, the way the run does it, with either
// reader, and a source that lets the segmented scan read the text by position as it reads a
// file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "analysis/callers_log.h"
#include "analysis/log_scan.h"
#include "analysis/segment_source.h"
#include "platform/console.h"
#include "platform/text_stream.h"
#include "run/settings.h"

namespace scan_support {

// The segmented scan's source for a log held in memory, which must have kReadSlack readable bytes
// after its end. Offsets are the text's own.
struct MemorySource final : nuvik::scan::SegmentSource {
  explicit MemorySource(std::string_view log) : text(log) {}
  std::string_view text;

  bool locate(const nuvik::platform::TextReader& log, std::uint64_t& start,
              std::uint64_t& length) const override {
    if (log.fd >= 0 || log.next < text.data() || log.last != text.data() + text.size()) {
      return false;
    }
    start = static_cast<std::uint64_t>(log.next - text.data());
    length = static_cast<std::uint64_t>(log.last - log.next);
    return true;
  }
  std::int64_t read_at(std::uint64_t offset, std::span<char> out) const override {
    if (offset >= text.size()) return 0;
    const std::size_t count = std::min<std::size_t>(out.size(), text.size() - offset);
    std::memcpy(out.data(), text.data() + offset, count);
    return static_cast<std::int64_t>(count);
  }
  nuvik::platform::TextReader reader_for(std::uint64_t begin, std::uint64_t end,
                                         std::span<char>) const override {
    return nuvik::platform::text_reader_for_memory(text.substr(begin, end - begin));
  }
  bool move_to(nuvik::platform::TextReader& log, std::uint64_t offset) const override {
    log.next = text.data() + offset;
    return true;
  }
};

struct ScanResult {
  nuvik::CallerTally tally;
  bool ok = false;
  std::string progress_row;  // console row 13 as it stands after the scan
  std::size_t segments_merged = 0;
};

inline std::string console_row(int row) {
  const nuvik::platform::ConsoleScreen& screen = nuvik::platform::console();
  std::string text;
  for (int column = 0; column < nuvik::platform::kConsoleColumns; ++column) {
    text += static_cast<char>(screen.at(column, row - 1).glyph);
  }
  return text;
}

// `flag` is the settings' line-6 byte ('\0' for none); `numbers_shown` as the run passes it. The
// scan counts on from `start`.
inline ScanResult scan_log(std::string_view log, char flag = 'Y', bool block_scanner = true,
                           nuvik::LogonListener* listener = nullptr, bool numbers_shown = true,
                           const nuvik::SegmentTuning& tuning = {},
                           const nuvik::CallerTally& start = {}) {
  // The readers may look a little past the end of their text: give them slack.
  std::string storage(log);
  storage.append(nuvik::platform::kReadSlack, '\0');
  const std::string_view text(storage.data(), log.size());
  nuvik::platform::TextReader reader = nuvik::platform::text_reader_for_memory(text);
  const MemorySource source(text);
  nuvik::RunSettings settings;
  settings.local_logon_flag = flag;
  settings.has_local_logon_flag = flag != '\0';
  nuvik::platform::console_clear(nuvik::platform::console());
  ScanResult result;
  result.tally = start;
  nuvik::scan::use_block_scanner(block_scanner);
  nuvik::ScanOptions options;
  options.exclude_local = nuvik::excludes_local_logons(settings);
  options.listener = listener;
  options.numbers_shown = numbers_shown;
  options.tuning = tuning;
  options.segment_source = &source;
  options.segments_merged = &result.segments_merged;
  result.ok = nuvik::scan_callers_log(reader, result.tally, options);
  nuvik::scan::use_block_scanner(true);
  result.progress_row = console_row(nuvik::scan::kProgressRow);
  return result;
}

}  // namespace scan_support
