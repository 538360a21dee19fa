// The finished statistics of one run, as the three report forms read them: the tally, the
// bulletins' title dates, the top callers and what was asked. A record; the writers only read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caller_tally.h"
#include "analysis/chart_model.h"
#include "analysis/date_window.h"
#include "stats/stats_tally.h"

namespace nuvik::stats {

// Display order, Sunday first, as weekday indices (0 = Monday): the bulletins' columns; and the
// weekdays' names.
inline constexpr std::array<std::size_t, kWeekdays> kDisplayOrder = [] {
  std::array<std::size_t, kWeekdays> order{};
  for (std::size_t column = 0; column < kWeekdays; ++column) {
    order[column] = static_cast<std::size_t>(weekday_of_column(static_cast<int>(column)));
  }
  return order;
}();
inline constexpr std::array<std::string_view, kWeekdays> kWeekdayNames = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
// The bucket of a field that is not there, not digits or out of range.
inline constexpr std::string_view kUnknownKey = "?";
inline constexpr std::string_view kLocalKey = "LOCAL";

// A window that keeps no day at all: the last days of a log without one real record date.
[[nodiscard]] constexpr bool keeps_no_day(const DateWindow& window) {
  return window.last_day < window.first_day;
}

struct RankedCaller {
  std::string name;  // as the log holds it
  std::int64_t logons = 0;
  bool operator==(const RankedCaller&) const = default;
};

struct StatsReport {
  const StatsTally* tally = nullptr;
  std::string_view log_path;
  bool local_counted = true;  // false for --no-local
  DateText from_date;         // what the bulletins' title would name
  DateText to_date;
  std::vector<RankedCaller> top;
  std::size_t top_asked = 0;
  bool top_exact = true;     // false: the log had too many names and could not be read again
  int busiest_weekday = -1;  // weekday index; -1 with no logon
  int busiest_hour = -1;     // -1 with no hour known
};

// The busiest weekday (ties: the first in display order) and hour (ties: the earliest).
void find_busiest(StatsReport& report);

}  // namespace nuvik::stats
