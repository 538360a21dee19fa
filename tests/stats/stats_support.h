// Test helpers for nuvik-stats: a callers log held in memory scanned into a statistics tally
// the way the program does it, in one pass or in segments merged in log order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools/callers_log_gen.h"
#include "stats/segment_support.h"
#include "stats/stats_report.h"
#include "stats/stats_report_json.h"
#include "stats/stats_rows.h"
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
                            bool exclude_local = false, const nuvik::SegmentTuning& tuning = {}) {
  StatsScan scan;
  scan.tally = nuvik::stats::new_stats_tally(window);
  nuvik::stats::StatsListener listener(*scan.tally);
  scan_text(log, true, exclude_local, scan.bulletin, listener, tuning);
  return scan;
}

inline StatsScan scan_stats_in_segments(std::string_view log, std::size_t every,
                                        const nuvik::DateWindow& window = {},
                                        bool exclude_local = false) {
  StatsScan scan;
  scan.tally = nuvik::stats::new_stats_tally(window);
  nuvik::stats::StatsListener listener(*scan.tally);
  scan_in_segments(log, listener, every, exclude_local);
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

// A generated log of `callers` records.
inline std::string generated_log(std::uint64_t seed, std::uint64_t callers) {
  callers_log_gen::Options options;
  options.seed = seed;
  options.callers = callers;
  std::string log;
  callers_log_gen::generate(options, [&](std::string_view bytes) { log += bytes; });
  return log;
}

// What each table of a tally adds up to; on any log every one is the tally's total.
struct TableSums {
  std::int64_t weekdays = 0;
  std::int64_t hours = 0;  // the unknown hour included, as the report shows it
  std::int64_t weekday_hours = 0;
  std::int64_t nodes = 0;
  std::int64_t months = 0;
  std::int64_t speeds = 0;
  std::int64_t names = 0;
};

inline TableSums table_sums(const nuvik::stats::StatsTally& tally) {
  const auto sum = [](const std::vector<nuvik::stats::KeyedCount>& rows) {
    std::int64_t total = 0;
    for (const auto& row : rows) total += row.logons;
    return total;
  };
  TableSums sums;
  for (const std::int64_t count : tally.weekday) sums.weekdays += count;
  sums.hours = tally.hour_unknown;
  for (const std::int64_t count : tally.hour) sums.hours += count;
  sums.weekday_hours = tally.hour_unknown;
  for (const auto& day : tally.weekday_hour) {
    for (const std::int64_t count : day) sums.weekday_hours += count;
  }
  sums.nodes = sum(nuvik::stats::node_rows(tally));
  sums.months = sum(nuvik::stats::month_rows(tally));
  sums.speeds = sum(nuvik::stats::speed_rows(tally));
  for (const auto& caller : nuvik::stats::top_callers(tally.names, SIZE_MAX)) {
    sums.names += caller.logons;
  }
  return sums;
}

}  // namespace stats_support
