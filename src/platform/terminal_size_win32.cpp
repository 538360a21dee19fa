// Windows side of the terminal size: the console window that standard output shows in.
#include <windows.h>

#include "platform/terminal_size.h"
#include "platform/windows_support.h"

namespace nuvik::platform {

int terminal_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(windows::handle_of(1), &info)) return kDefaultTerminalColumns;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : kDefaultTerminalColumns;
}

int terminal_rows() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(windows::handle_of(1), &info)) return 0;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return rows > 0 ? rows : 0;
}

}  // namespace nuvik::platform
