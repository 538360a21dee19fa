// The exact line reader of the callers log: finds the markers of one piece as the text stream
// gives it, hands them to the record rules and applies their effect to the tally and the
// progress row. The block scanner is held to give exactly what this reader gives.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "analysis/callers_log.h"
#include "analysis/log_scan.h"
#include "analysis/record_rules.h"
#include "analysis/weekday.h"
#include "platform/console.h"

namespace nuvik {
namespace scan {
namespace {

void set_to_date(ScanState& state, std::string_view date) {
  DateText& to_date = state.tally->to_date;
  state.date_moved = true;
  // Consecutive callers mostly share a date. A segment's first date is worked out whatever it
  // is: until then it has no weekday.
  if (to_date.view() == date && state.to_weekday != kUndated) return;
  to_date.assign(date);
  state.to_weekday = weekday_of_current(state, date);
}

// The console path for a number that holds a BEL: the bell rings and takes no cell, so the
// number is written as it stands, after everything shown before it.
void write_caller_number(ScanState& state, std::string_view shown) {
  if (state.screen == nullptr) {
    state.needs_serial = true;
    return;
  }
  flush_progress(state);
  platform::console_move_to(*state.screen, kProgressNumberColumn, kProgressRow);
  platform::console_write(*state.screen, shown);
}

void show_caller_number(ScanState& state, std::string_view number) {
  if (!state.numbers_shown) return;
  const ShownNumber shown = shown_number(number);
  if (shown.bell) {
    write_caller_number(state, shown.view());
    return;
  }
  // The rest of the row stays: a shorter number leaves the tail of a longer one standing.
  std::copy_n(shown.bytes.data(), shown.length, state.progress.data());
  state.progress_reach = std::max(state.progress_reach, shown.length);
  state.progress_last = shown.length;
}

void count_logon(ScanState& state) {
  CallerTally& tally = *state.tally;
  // Counts stop at the largest 32-bit value instead of wrapping into nonsense.
  if (tally.total == INT32_MAX) return;
  ++tally.total;
  if (state.to_weekday == kUndated) {
    ++state.undated_logons;
    // A listener hears each logon with its date: only the serial scan knows this one's.
    if (state.listener != nullptr) state.needs_serial = true;
    return;
  }
  ++tally.counts[static_cast<std::size_t>(state.to_weekday)];
}

// The effects of one piece on the tally, the progress row and the listener. `line` is the
// piece's text and `facts` what it holds, for the listener.
struct PieceEffects {
  ScanState& state;
  std::string_view line;
  std::size_t using_node_at = std::string_view::npos;

  void caller_line(std::string_view number) { show_caller_number(state, number); }
  void record_date(std::string_view date) {
    set_to_date(state, date);
    if (state.hears_dates) state.listener->on_record_date(state.tally->to_date.view());
  }
  void no_record_date() { set_to_date(state, {}); }
  void take_from_date() {
    CallerTally& tally = *state.tally;
    if (tally.from_known) return;
    tally.from_date = tally.to_date;
    tally.from_known = true;
  }
  void end_without_second_line() {
    CallerTally& tally = *state.tally;
    if (tally.from_known) return;
    tally.from_date = DateText{};
    tally.from_known = true;
  }
  void count(std::string_view logon) {
    count_logon(state);
    if (state.listener != nullptr && !state.needs_serial) {
      state.listener->on_logon(LogonEvent{line, state.tally->to_date.view(), state.to_weekday,
                                          static_cast<std::size_t>(logon.data() - line.data()),
                                          using_node_at});
    }
  }
};

const char* find_in(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  return at == std::string_view::npos ? nullptr : text.data() + at;
}

}  // namespace

int weekday_of_current(ScanState& state, std::string_view date) {
  return state.last_weekday.of(date, weekday_of_date);
}

void begin_scan(ScanState& state, CallerTally& tally, platform::ConsoleScreen* screen,
                bool exclude_local, LogonListener* listener) {
  state.tally = &tally;
  state.listener = listener;
  state.hears_dates = listener != nullptr && listener->hears_record_dates();
  state.screen = screen;
  state.needs_serial = false;
  state.undated_logons = 0;
  state.numbers_shown = true;
  state.exclude_local = exclude_local;
  state.record = rules::RecordState{};
  state.to_weekday = weekday_of_date(tally.to_date.view());
  state.last_weekday = {};
  state.empty_weekday = weekday_of_date({});
  state.progress_reach = 0;
  state.progress_last = 0;
  state.scanned = 0;
  state.scanned_total = nullptr;
  state.date_moved = false;
  if (screen == nullptr) return;
  platform::console_move_to(*screen, 1, kProgressRow);
  platform::console_clear_to_end_of_row(*screen);
  platform::console_move_to(*screen, kProgressLabelColumn, kProgressRow);
  platform::console_write(*screen, kProgressLabel);
}

void scan_piece(ScanState& state, std::string_view piece) {
  std::string_view content = piece;
  if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
  rules::PieceFacts facts;
  facts.caller = find_in(content, rules::kCallerMarker);
  facts.called_at = find_in(content, rules::kCalledAtMarker);
  const std::size_t using_node = content.find(rules::kUsingNodeMarker);
  facts.using_node = using_node != std::string_view::npos;
  facts.local = content.find(rules::kLocalMarker) != std::string_view::npos;
  facts.end = content.data() + content.size();
  PieceEffects effects{state, content, using_node};
  rules::record_step(state.record, facts, state.exclude_local, effects);
}

void finish_scan(ScanState& state) {
  flush_progress(state);
  PieceEffects effects{state, {}};
  rules::record_end(state.record, effects);
}

void flush_progress(ScanState& state) {
  if (state.progress_reach == 0 || state.screen == nullptr) return;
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
  if (first_line.find(rules::kHeaderMarker) == std::string_view::npos) return;
  const std::size_t on = first_line.find(rules::kStartDateMarker);
  if (on == std::string_view::npos) return;
  std::string_view date = first_line.substr(on + rules::kStartDateMarker.size(), kDateChars);
  // The date is what precedes the line end; the line end itself is never part of it.
  date = date.substr(0, date.find('\n'));
  tally.from_date.assign(date);
  tally.from_known = true;
}

}  // namespace nuvik
