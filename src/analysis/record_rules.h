// The record rules of the callers log, written once: what one piece of the log means for the
// tally, given what the piece holds and whether it is the second line of a caller record. No
// reader, no tally, no console: both readers only find pieces and their markers and call the
// step, which tells them the piece's effects to apply.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "analysis/caller_tally.h"
#include "platform/fixed_text.h"

namespace nuvik::rules {

inline constexpr std::string_view kHeaderMarker = ">>> This callers log was started at ";
inline constexpr std::string_view kStartDateMarker = " on ";
inline constexpr std::string_view kCallerMarker = "CALLER #";
inline constexpr std::string_view kCalledAtMarker = " called at ";
inline constexpr std::string_view kUsingNodeMarker = " using Node ";
inline constexpr std::string_view kLocalMarker = " LOCAL LOG ON";
// The logon date stands this far from the first character of " called at ".
inline constexpr std::size_t kDateOffset = 23;
// A caller number runs to the end of its piece: at most this many characters.
inline constexpr std::size_t kCallerNumberChars = kLinePieceChars - kCallerMarker.size();

// What a piece holds, as its reader found it. Pointers point into the piece's text, which ends
// at `end` (no line end); a marker that is not there is null.
struct PieceFacts {
  const char* caller = nullptr;     // the first "CALLER #"
  const char* called_at = nullptr;  // the first " called at "
  bool using_node = false;          // " using Node " anywhere in the piece
  bool local = false;               // " LOCAL LOG ON" anywhere in the piece
  const char* end = nullptr;
};

// The state the rules carry from one piece to the next.
struct RecordState {
  bool expect_second_line = false;  // the piece before was a caller line
};

// What a piece does to the tally reaches the reader through `effects`, in this order:
//   effects.caller_line(number)  a caller line: its raw number (spaces still in it) goes to the
//                                console; the current date stays until its second line
//   effects.record_date(date)    a logon line as second line sets the current date from its
//                                logon date (empty when the line ends before it)
//   effects.no_record_date()     any other second line empties the current date
//   effects.take_from_date()     the from date becomes the current date, unless one is known
//   effects.count(logon)         the piece is counted once under the current date; `logon` is the
//                                text from " called at " on, for tallies beyond the weekday
// The readers apply each as it comes, so nothing is built to be asked again.
//
// One piece: its effects, and the state for the next piece. A logon line (" called at " and
// " using Node ") is counted unless local logons are left out and it is a local one; a caller
// line is never counted, and neither is the record's second line when it is no logon line. The
// second line of a record is read for its date and markers only: a "CALLER #" in it starts no
// record.
template <typename Effects>
[[gnu::always_inline]] inline void record_step(RecordState& state, const PieceFacts& facts,
                                               bool exclude_local, Effects& effects) {
  const bool logon = facts.called_at != nullptr && facts.using_node;
  if (state.expect_second_line) {
    state.expect_second_line = false;
    if (logon) {
      const char* const date = facts.called_at + kDateOffset;
      effects.record_date(
          date < facts.end
              ? std::string_view(date, std::min<std::size_t>(
                                           kDateChars, static_cast<std::size_t>(facts.end - date)))
              : std::string_view());
    } else {
      effects.no_record_date();
    }
    effects.take_from_date();
  } else if (facts.caller != nullptr) {
    const char* const number = facts.caller + kCallerMarker.size();
    effects.caller_line(std::string_view(
        number,
        std::min<std::size_t>(kCallerNumberChars, static_cast<std::size_t>(facts.end - number))));
    state.expect_second_line = true;
    return;
  }
  if (logon && !(exclude_local && facts.local)) {
    effects.count(
        std::string_view(facts.called_at, static_cast<std::size_t>(facts.end - facts.called_at)));
  }
}

// The end of the log. A caller line that is the last line of the log is a caller still logging
// on (the BBS writes the logon line once the caller is in): its record has no date yet, so the
// current date, the last date the bulletins name, stays that of the record before. Only the
// from date is taken from it when none is known, and then it is empty, as that record's date is.
//   effects.end_without_second_line()  the from date becomes empty, unless one is known
template <typename Effects>
inline void record_end(RecordState& state, Effects& effects) {
  if (state.expect_second_line) effects.end_without_second_line();
  state.expect_second_line = false;
}

}  // namespace nuvik::rules
