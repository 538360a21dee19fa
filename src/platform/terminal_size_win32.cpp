// Windows side of the terminal size: the width of the console window standard output shows in.
#include "platform/terminal_size.h"
#include "platform/windows_support.h"

namespace nuvik::platform {

int terminal_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(windows::handle_of(1), &info)) return kDefaultTerminalColumns;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : kDefaultTerminalColumns;
}

}  // namespace nuvik::platform
