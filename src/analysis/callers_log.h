// Callers-log scanner: the "from" date of the header line, then one pass over the rest of the
// log that counts every logon line under the weekday of the current caller record's date.
// Shows the caller numbers on console row 13; reports nothing itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"
#include "run/settings.h"

namespace nuvik {

inline constexpr std::size_t kDateChars = 8;
using DateText = FixedText<kDateChars>;

struct CallerTally {
  std::array<std::int32_t, 7> counts{};  // by weekday index, 0 = Monday
  std::int32_t total = 0;                // always the sum of counts
  DateText from_date;
  DateText to_date;
  bool from_known = false;

  // Whole tallies are compared, so that a field one reader fills and another misses shows.
  bool operator==(const CallerTally&) const = default;
};

// Takes the "from" date out of the log's first line when it is the header line. The first
// line is consumed whatever it holds.
void read_log_header(std::string_view first_line, CallerTally& tally);

// Reads the callers log from its second line to its end (as the file is found while reading)
// and fills the tally. False on a read error: the tally is then incomplete.
bool scan_callers_log(RunSettings& settings, CallerTally& tally);

}  // namespace nuvik
