// The command line of nuvik, read into a request: the suite's option rules, then each value
// checked. Parsing only: no printing, no exit.
#pragma once

#include <string_view>

#include "analysis/date_window.h"
#include "platform/command_line.h"

namespace nuvik {

inline constexpr std::string_view kProgram = "nuvik";
inline constexpr std::string_view kDefaultSettingsPath = "NUVIK.CFG";

enum class RunAction { run, check, help, version, usage_error };

struct RunRequest {
  RunAction action = RunAction::run;
  platform::UsageProblem usage;  // for a usage error
  WindowRequest window;          // inactive without --days, --from or --to
  std::string_view settings_path = kDefaultSettingsPath;
};

// The request of argv[1..argc): --help, then --version, win wherever they stand; an unknown or
// misused option and a bad window are usage errors with their words; --check checks the settings
// instead of running.
[[nodiscard]] RunRequest read_run_command_line(int argc, const char* const* argv);

// What --help shows.
[[nodiscard]] std::string_view run_usage();

}  // namespace nuvik
