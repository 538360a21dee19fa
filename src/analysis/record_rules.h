// The record rules of the callers log, written once: what one piece of the log means for the
// tally, given what the piece holds and whether it is the second line of a caller record. Pure:
// no reader, no tally, no console. Both readers only find pieces and their markers, call the
// step and apply its effect.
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

// What a piece does to the tally, in this order: the current date changes (a caller line
// empties it, its second line sets it from its logon date), the from date is taken if none is
// known yet, and the piece is counted once under the current date.
struct PieceEffect {
  bool date_changes = false;
  std::string_view date;         // the new current date (empty: none)
  bool takes_from_date = false;  // the from date becomes the current date, unless known
  bool counted = false;
  bool shows_number = false;  // a caller line: its number goes to the console
  std::string_view number;    // the raw caller number (spaces still in it)
  std::string_view logon;     // the counted logon line's text, for tallies beyond the weekday
};

// The state the rules carry from one piece to the next.
struct RecordState {
  bool expect_second_line = false;  // the piece before was a caller line
};

// One piece: its effect, and the state for the next piece. A logon line (" called at " and
// " using Node ") is counted unless local logons are left out and it is a local one; a caller
// line is never counted, and neither is the record's second line when it is no logon line. The
// second line of a record is read for its date and markers only: a "CALLER #" in it starts no
// record.
[[nodiscard]] inline PieceEffect record_step(RecordState& state, const PieceFacts& facts,
                                             bool exclude_local) {
  PieceEffect effect;
  const bool logon = facts.called_at != nullptr && facts.using_node;
  if (state.expect_second_line) {
    state.expect_second_line = false;
    if (logon) {
      effect.date_changes = true;
      const char* const date = facts.called_at + kDateOffset;
      if (date < facts.end) {
        effect.date = {
            date, std::min<std::size_t>(kDateChars, static_cast<std::size_t>(facts.end - date))};
      }
    }
    effect.takes_from_date = true;
  } else if (facts.caller != nullptr) {
    const char* const number = facts.caller + kCallerMarker.size();
    effect.shows_number = true;
    effect.number = {number, std::min<std::size_t>(kCallerNumberChars,
                                                   static_cast<std::size_t>(facts.end - number))};
    effect.date_changes = true;  // to empty, until the second line says otherwise
    state.expect_second_line = true;
    return effect;
  }
  effect.counted = logon && !(exclude_local && facts.local);
  if (effect.counted) effect.logon = {facts.called_at, facts.end};
  return effect;
}

// The end of the log: a caller line with no second line still takes its (empty) date as the
// from date, if none is known.
[[nodiscard]] inline PieceEffect record_end(RecordState& state) {
  PieceEffect effect;
  effect.takes_from_date = state.expect_second_line;
  state.expect_second_line = false;
  return effect;
}

}  // namespace nuvik::rules
