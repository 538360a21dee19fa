/*
 * Scans the tally's counts in two passes for the busiest weekday and hour; report.tally must be
 * set first.
 */
#include "stats/stats_report.h"

namespace nuvik::stats {

void find_busiest(StatsReport& report) {
  const StatsTally& tally = *report.tally;
  report.busiest_weekday = -1;
  std::int64_t most = 0;
  for (const std::size_t day : kDisplayOrder) {
    // Strictly more, so a tie keeps the earlier day and all-zero counts leave -1.
    if (tally.weekday[day] > most) {
      most = tally.weekday[day];
      report.busiest_weekday = static_cast<int>(day);
    }
  }
  report.busiest_hour = -1;
  // Back to 0, or an hour would have to beat the busiest weekday's count.
  most = 0;
  for (std::size_t hour = 0; hour < kHours; ++hour) {
    if (tally.hour[hour] > most) {
      most = tally.hour[hour];
      report.busiest_hour = static_cast<int>(hour);
    }
  }
}

}  // namespace nuvik::stats
