// The rows of each statistics table, in the order every report form shows them: one place that
// decides which keys a table has, so text, JSON and CSV never disagree. No I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stats/stats_report.h"

namespace nuvik::stats {

struct KeyedCount {
  std::string key;  // "Sunday", "12", "1994-03", "28800", "LOCAL", "?"
  std::int64_t logons = 0;
  bool operator==(const KeyedCount&) const = default;
};

// Sunday to Saturday, every day.
[[nodiscard]] std::vector<KeyedCount> weekday_rows(const StatsTally& tally);
// Nodes in number order, then "?"; only nodes with logons, "?" only when it has some.
[[nodiscard]] std::vector<KeyedCount> node_rows(const StatsTally& tally);
// Months "YYYY-MM" in order, then "?" (a record date that is no real day); only months with
// logons, "?" only when it has some.
[[nodiscard]] std::vector<KeyedCount> month_rows(const StatsTally& tally);
// Speeds in number order, then "LOCAL" (always) and "?" (only when it has some).
[[nodiscard]] std::vector<KeyedCount> speed_rows(const StatsTally& tally);

}  // namespace nuvik::stats
