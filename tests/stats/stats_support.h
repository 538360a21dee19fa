// Test helpers for nuvik-stats: a callers log held in memory scanned into a statistics tally
// the way the program does it, in one pass or in segments merged in log order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stats/segment_support.h"
#include "stats/stats_report.h"
#include "stats/stats_report_json.h"
#include "stats/stats_tally.h"

namespace stats_support {

using segment_support::logon_line;
using segment_support::scan_in_segments;
using segment_support::scan_text;

struct StatsScan {
  std::unique_ptr<nuvik::stats::StatsTally> tally;
  nuvik::CallerTally bulletin;  // the bulletins' tally of the same pass (one pass only)
};

inline StatsScan scan_stats(std::string_view log, const nuvik::DateWindow& window = {},
                            bool exclude_local = false) {
  StatsScan scan;
  scan.tally = nuvik::stats::new_stats_tally(window);
  scan_text(log, true, exclude_local, scan.bulletin, nuvik::stats::stats_sink(*scan.tally));
  return scan;
}

inline StatsScan scan_stats_in_segments(std::string_view log, std::size_t every,
                                        const nuvik::DateWindow& window = {},
                                        bool exclude_local = false) {
  StatsScan scan;
  scan.tally = nuvik::stats::new_stats_tally(window);
  scan_in_segments(log, nuvik::stats::stats_sink(*scan.tally), every, exclude_local);
  return scan;
}

// The JSON report of a tally, with every caller in the top list and the title dates given.
inline std::string json_of(const nuvik::stats::StatsTally& tally,
                           const nuvik::CallerTally& titles = {}, std::size_t top = 1000) {
  nuvik::stats::StatsReport report;
  report.tally = &tally;
  report.log_path = "LOG";
  report.from_date = titles.from_date;
  report.to_date = titles.to_date;
  report.top_asked = top;
  for (const auto& caller : nuvik::stats::top_callers(tally.names, top)) {
    report.top.push_back({std::string(caller.name), caller.logons});
  }
  nuvik::stats::find_busiest(report);
  return nuvik::stats::json_report(report);
}

}  // namespace stats_support
