// The command line of nuvik-stats, read into a request: the shared option rules of the suite,
// then each value checked. Parsing only: no printing, no exit.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "analysis/date_window.h"
#include "platform/command_line.h"
#include "stats/stats_report_csv.h"

namespace nuvik::stats {

inline constexpr std::string_view kProgram = "nuvik-stats";
inline constexpr std::string_view kStatsVersion = "2.00";
inline constexpr std::size_t kDefaultTop = 10;
inline constexpr std::size_t kMaxTop = 1000;

inline constexpr int kExitResult = 0;
inline constexpr int kExitLogFailure = 1;  // the log cannot be opened or read, or no output
inline constexpr int kExitUsage = 2;

enum class StatsAction { run, help, version, usage_error };
enum class ReportFormat { text, json, csv, html };

struct StatsRequest {
  StatsAction action = StatsAction::run;
  platform::UsageProblem usage;  // for a usage error
  WindowRequest window;
  bool exclude_local = false;
  std::size_t top = kDefaultTop;
  ReportFormat format = ReportFormat::text;
  std::vector<CsvTable> tables;  // csv only; the default table when none was named
  std::string_view title;        // html only: the board's name for the heading; empty for none
  std::string_view output_path;  // the file the report replaces; empty for standard output
  std::string_view log_path;
};

// The request of argv[1..argc): --help and --version win wherever they stand; any other
// problem (an unknown option, a bad value, no LOG) is a usage error.
[[nodiscard]] StatsRequest read_stats_command_line(int argc, const char* const* argv);

// The --help text.
[[nodiscard]] std::string_view stats_usage();

}  // namespace nuvik::stats
