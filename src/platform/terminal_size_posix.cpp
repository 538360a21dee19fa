// POSIX side of the terminal size: the window size the terminal driver keeps for the descriptor.
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal_size.h"

namespace nuvik::platform {

int terminal_columns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return kDefaultTerminalColumns;
  }
  return size.ws_col;
}

int terminal_rows() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

}  // namespace nuvik::platform
