#include "analysis/callers_log.h"

#include <algorithm>
#include <array>

#include "analysis/log_scan.h"
#include "analysis/weekday.h"
#include "platform/console.h"
#include "platform/text_stream.h"

namespace nuvik {
namespace scan {
namespace {

// Blocks handed to the block scanner end at a line end within this many bytes.
constexpr std::size_t kBlockBytes = 64 * 1024;

void set_to_date(ScanState& state, std::string_view date) {
  DateText& to_date = state.tally->to_date;
  if (to_date.view() == date) return;  // consecutive callers mostly share a date
  to_date.assign(date);
  state.to_weekday = weekday_of_date(to_date.view());
}

void show_caller_number(ScanState& state, std::string_view number) {
  // Spaces between the digits are left out; everything else, tabs included, is shown.
  FixedText<kCallerNumberChars + 1> shown;
  shown.bytes[0] = '#';
  std::size_t length = 1;
  for (const char c : number.substr(0, kCallerNumberChars)) {
    if (c != ' ') shown.bytes[length++] = c;
  }
  shown.length = length;
  platform::console_move_to(*state.screen, kProgressNumberColumn, kProgressRow);
  // The rest of the row stays: a shorter number leaves the tail of a longer one standing.
  platform::console_write(*state.screen, shown.view());
}

bool is_counted(const ScanState& state, const LineFacts& facts) {
  return facts.called_at != std::string_view::npos && facts.using_node &&
         !(state.exclude_local && facts.local);
}

void count(ScanState& state) {
  CallerTally& tally = *state.tally;
  // Counts stop at the largest 32-bit value instead of wrapping into nonsense.
  if (tally.total == INT32_MAX) return;
  ++tally.total;
  ++tally.counts[static_cast<std::size_t>(state.to_weekday)];
}

void take_from_date(CallerTally& tally) {
  if (tally.from_known) return;
  tally.from_date = tally.to_date;
  tally.from_known = true;
}

LineFacts find_facts(std::string_view line) {
  LineFacts facts;
  facts.caller_at = line.find(kCallerMarker);
  facts.called_at = line.find(kCalledAtMarker);
  facts.using_node = line.find(kUsingNodeMarker) != std::string_view::npos;
  facts.local = line.find(kLocalMarker) != std::string_view::npos;
  return facts;
}

}  // namespace

void begin_scan(ScanState& state, CallerTally& tally, platform::ConsoleScreen& screen,
                bool exclude_local) {
  state.tally = &tally;
  state.screen = &screen;
  state.exclude_local = exclude_local;
  state.expect_second_line = false;
  state.to_weekday = weekday_of_date(tally.to_date.view());
  platform::console_move_to(screen, 1, kProgressRow);
  platform::console_clear_to_end_of_row(screen);
  platform::console_move_to(screen, kProgressLabelColumn, kProgressRow);
  platform::console_write(screen, kProgressLabel);
}

void apply_line(ScanState& state, std::string_view content, const LineFacts& facts) {
  if (state.expect_second_line) {
    // The record's second line: its date becomes the current date, and a "CALLER #" in it
    // does not start a new record.
    state.expect_second_line = false;
    if (facts.called_at != std::string_view::npos && facts.using_node) {
      const std::size_t date_at = facts.called_at + kDateOffset;
      set_to_date(state, date_at < content.size() ? content.substr(date_at, kDateChars)
                                                  : std::string_view{});
    }
    take_from_date(*state.tally);
  } else if (facts.caller_at != std::string_view::npos) {
    show_caller_number(state, content.substr(facts.caller_at + kCallerMarker.size()));
    set_to_date(state, {});
    state.expect_second_line = true;
    return;  // a caller line is never counted itself
  }
  if (is_counted(state, facts)) count(state);
}

void scan_piece(ScanState& state, std::string_view piece) {
  std::string_view content = piece;
  if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
  apply_line(state, content, find_facts(content));
}

void finish_scan(ScanState& state) {
  if (!state.expect_second_line) return;
  state.expect_second_line = false;
  take_from_date(*state.tally);
}

}  // namespace scan

void read_log_header(std::string_view first_line, CallerTally& tally) {
  if (first_line.find(scan::kHeaderMarker) == std::string_view::npos) return;
  const std::size_t on = first_line.find(scan::kStartDateMarker);
  if (on == std::string_view::npos) return;
  std::string_view date = first_line.substr(on + scan::kStartDateMarker.size(), kDateChars);
  // The date is what precedes the line end; the line end itself is never part of it.
  date = date.substr(0, date.find('\n'));
  tally.from_date.assign(date);
  tally.from_known = true;
}

bool scan_callers_log(RunSettings& settings, CallerTally& tally) {
  platform::TextReader& log = *settings.callers_log;
  platform::ConsoleScreen& screen = platform::console();
  scan::ScanState state;
  scan::begin_scan(state, tally, screen, excludes_local_logons(settings));
  LineText piece;
  for (;;) {
    platform::console_present_throttled(screen);
    const std::span<const char> raw = platform::peek_raw(log, scan::kBlockBytes);
    if (raw.empty()) break;
    const std::string_view window(raw.data(), std::min(raw.size(), scan::kBlockBytes));
    const std::size_t last_line_end = window.rfind('\n');
    if (last_line_end != std::string_view::npos) {
      const std::span<const char> block = raw.first(last_line_end + 1);
      if (!scan::scan_block_fast(state, block)) {
        // The same bytes, piece by piece, exactly as the text stream rules read them.
        platform::TextReader exact = platform::text_reader_for_memory({block.data(), block.size()});
        while (platform::read_line_piece(exact, piece) == platform::ReadStatus::ok) {
          scan::scan_piece(state, piece.view());
        }
        if (exact.ctrl_z_seen) {
          platform::end_at_ctrl_z(log);
          break;
        }
      }
      platform::consume_raw(log, block.size());
      continue;
    }
    // A line longer than a block, or the last line without a line end: straight from the stream.
    if (platform::read_line_piece(log, piece) != platform::ReadStatus::ok) break;
    scan::scan_piece(state, piece.view());
  }
  scan::finish_scan(state);
  platform::console_present(screen);
  return !log.failed;
}

}  // namespace nuvik
