// The nuvik-stats run: the request, the passes over the log (a first one for --days, more for a
// log of too many names), the report on standard output and the one-line failures on standard
// error. The only part of the program that decides what is shown and the exit code.
#pragma once

#include <string_view>

#include "analysis/callers_log.h"
#include "stats/stats_report.h"

namespace nuvik::stats {

// Runs the program; returns kExitResult, kExitLogFailure or kExitUsage. `tuning` tunes every
// scan of the log's segments (tests).
[[nodiscard]] int run_stats(int argc, const char* const* argv, const SegmentTuning& tuning = {});

// Tests: called after each read of the log with its number from 1, so that a test can change the
// log between two passes as a BBS would. Null (the default) for none.
using PassHook = void (*)(int pass);
void set_pass_hook(PassHook hook);

}  // namespace nuvik::stats
