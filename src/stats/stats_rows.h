// The rows of each statistics table, in the order every report form shows them, and the words of
// the summary: one place that decides which keys a table has and what the summary says, so the
// report forms never disagree. No I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// The summary's labels, in the order the text report and the page show them.
inline constexpr std::string_view kLogLabel = "Callers log";
inline constexpr std::string_view kLogonsLabel = "Logons";
inline constexpr std::string_view kBulletinLabel = "Bulletin";
inline constexpr std::string_view kRecordDatesLabel = "Record dates";
inline constexpr std::string_view kWindowLabel = "Window";  // only with a window
inline constexpr std::string_view kBusiestLabel = "Busiest";
// What a top list that is not exact says after its heading.
inline constexpr std::string_view kApproximateTopNote =
    "approximate: too many names, and the log could not be reread";

// The summary's values that hold no byte of the log, as the text report and the page show them;
// the log's path and the bulletin dates are each form's to escape.
struct SummaryWords {
  std::string logons;        // "555 (13 local)", "555 (local logons left out)"
  std::string record_dates;  // "2026-11-08 to 2026-12-19", "no real date"
  std::string window;        // "2026-12-13 to 2026-12-19", "empty (...)"; empty without a window
  std::string busiest;       // "Saturday (128), 20:00-20:59 (74)", "no logon"
};
[[nodiscard]] SummaryWords summary_words(const StatsReport& report);
// An hour as two digits, "00" to "23".
[[nodiscard]] std::string two_digits(std::size_t value);

}  // namespace nuvik::stats
