// Windows side of the diagnostics: a stream is a terminal when it is a console. The C library's
// isatty says so of the NUL device too, which is where a scheduled task's output may go.
#include <windows.h>

#include "platform/diagnostics.h"
#include "platform/windows_support.h"

namespace nuvik::platform {
namespace {

bool is_console(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(windows::handle_of(fd), &mode) != 0;
}

}  // namespace

bool standard_error_is_terminal() { return is_console(2); }

bool standard_output_is_terminal() { return is_console(1); }

}  // namespace nuvik::platform
