// The tally record: what the scan of a callers log found (counts by weekday, the total and the
// first and last dates the bulletins name). Filled by a reader, only read afterwards. No code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/fixed_text.h"

namespace nuvik {

inline constexpr std::size_t kDateChars = 8;
using DateText = FixedText<kDateChars>;
inline constexpr std::size_t kWeekdays = 7;

struct CallerTally {
  std::array<std::int32_t, kWeekdays> counts{};  // by weekday index, 0 = Monday
  std::int32_t total = 0;                        // always the sum of counts
  DateText from_date;
  DateText to_date;
  bool from_known = false;

  // Whole tallies are compared, so that a field one reader fills and another misses shows.
  bool operator==(const CallerTally&) const = default;
};

}  // namespace nuvik
