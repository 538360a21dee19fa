// POSIX side of the diagnostics: a terminal is what isatty says is one.
#include <unistd.h>

#include "platform/diagnostics.h"

namespace nuvik::platform {

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace nuvik::platform
