// Record rules of the callers log, shared by the exact line reader and the block scanner:
// caller lines, their second lines, the counting test, dates and the progress row.
#include <algorithm>
#include <array>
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
  if (date.empty()) {
    state.to_weekday = state.empty_weekday;
    return;
  }
  const PackedDate packed = pack_date(date);
  if (state.known_date != packed) {
    state.known_date = packed;
    state.known_weekday = weekday_of_date(date);
  }
  state.to_weekday = state.known_weekday;
}

// The console path for a number that holds a BEL: the bell rings and takes no cell, so the
// number is written as it stands, after everything shown before it.
void write_caller_number(ScanState& state, std::string_view shown) {
  flush_progress(state);
  platform::console_move_to(*state.screen, kProgressNumberColumn, kProgressRow);
  platform::console_write(*state.screen, shown);
}

void show_caller_number(ScanState& state, std::string_view number) {
  // Spaces between the digits are left out; everything else, tabs included, is shown.
  std::array<char, kShownNumberChars> shown;
  shown[0] = '#';
  std::size_t length = 1;
  bool bell = false;
  for (const char c : number.substr(0, kCallerNumberChars)) {
    shown[length] = c;
    length += c != ' ' ? 1 : 0;
    bell = bell || c == platform::kBell;
  }
  if (bell) {
    write_caller_number(state, {shown.data(), length});
    return;
  }
  // The rest of the row stays: a shorter number leaves the tail of a longer one standing.
  std::copy_n(shown.data(), length, state.progress.data());
  state.progress_reach = std::max(state.progress_reach, length);
  state.progress_last = length;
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

PackedDate pack_date(std::string_view date) {
  PackedDate packed;
  packed.length = std::min(date.size(), kDateChars);
  for (std::size_t k = 0; k < packed.length; ++k) {
    packed.bits |= std::uint64_t{static_cast<unsigned char>(date[k])} << (8 * k);
  }
  return packed;
}

void begin_scan(ScanState& state, CallerTally& tally, platform::ConsoleScreen& screen,
                bool exclude_local) {
  state.tally = &tally;
  state.screen = &screen;
  state.exclude_local = exclude_local;
  state.expect_second_line = false;
  state.to_weekday = weekday_of_date(tally.to_date.view());
  state.known_date = PackedDate{};
  state.empty_weekday = weekday_of_date({});
  state.known_weekday = state.empty_weekday;
  state.progress_reach = 0;
  state.progress_last = 0;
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
  flush_progress(state);
  if (!state.expect_second_line) return;
  state.expect_second_line = false;
  take_from_date(*state.tally);
}

void flush_progress(ScanState& state) {
  if (state.progress_reach == 0) return;
  platform::ConsoleScreen& screen = *state.screen;
  platform::console_move_to(screen, kProgressNumberColumn, kProgressRow);
  platform::console_write(screen, {state.progress.data(), state.progress_reach});
  // Put the cursor where writing only the last number would have left it; a long number
  // wraps onto the rows below, as the console's writing does.
  const std::size_t cell = static_cast<std::size_t>(kProgressRow - 1) * platform::kConsoleColumns +
                           static_cast<std::size_t>(kProgressNumberColumn - 1) +
                           state.progress_last;
  platform::console_move_to(screen, static_cast<int>(cell % platform::kConsoleColumns) + 1,
                            static_cast<int>(cell / platform::kConsoleColumns) + 1);
  state.progress_reach = 0;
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
