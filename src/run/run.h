// The run: banner, settings, opening every file in order, the scan, the chart, the writers and
// the single failure report. The only place that decides what is shown and the exit code.
#pragma once

#include <string_view>

#include "run/settings.h"

namespace nuvik {

inline constexpr std::string_view kVersion = "2.00";

// The program: never returns, the process ends through end_run.
[[noreturn]] void run_bulletins(int argc, char** argv);

// Opens the callers log for the scan, then opens each enabled bulletin (ANSI, plain, RIP) without
// cutting it. Does not return when an open fails.
void open_streams(const RunSettings& settings);

// Closes the log and the bulletins and ends the process. A failed close of a bulletin that was
// written is reported and turns the exit code into 1, as does a failed write recorded before.
[[noreturn]] void end_run(int exit_code);

#ifdef NUVIK_FUZZING
// Only in the fuzzing build, where ending a run returns to the harness: fresh records.
void reset_run_for_fuzzing();
#endif

}  // namespace nuvik
