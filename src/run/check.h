// The settings check (`nuvik --check`): reads the settings file and NUVIK.COL as a run would and
// says, one line per finding on standard output, what a run would meet. Creates, writes and cuts
// nothing, holds no lock, and paints no screen.
#pragma once

#include <string_view>

namespace nuvik {

// Checks the run that `settings_path` describes. Returns the exit code: 0 when a real run would
// have nothing to report (colors that look wrong are noted but stop no run), 1 when it would
// fail or do nothing (settings unreadable, log NONE or unreadable, a bulletin that cannot be
// opened or names an input), also when standard output cannot be written.
[[nodiscard]] int check_settings(std::string_view settings_path);

}  // namespace nuvik
