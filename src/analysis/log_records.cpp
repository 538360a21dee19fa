// Record rules of the callers log, shared by the exact line reader and the block scanner:
// caller lines, their second lines, the counting test, dates and the progress row.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "analysis/callers_log.h"
#include "analysis/log_scan.h"
#include "analysis/weekday.h"
#include "platform/console.h"

namespace nuvik {
namespace scan {
namespace {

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

}  // namespace nuvik
