/*
 * Feeds bytes to an in-memory libvterm terminal and copies the result out cell by cell, and runs a
 * program under a pseudo-terminal to collect the bytes it writes. The two halves share no state,
 * but the raw output of a run can be passed to the emulator to see what a user would. Colors pass
 * through one helper that reduces libvterm's forms to a palette number or a mark with RGB values.
 */
#include "preview/terminal_support.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

extern char** environ;

namespace preview_test {
namespace {

// Line feed also returns the carriage, as the tty driver's output translation does.
constexpr std::string_view kNewLineMode = "\x1b[20h";

// Takes the color by value because the conversion below rewrites it in place. `rgb` is set only
// together with kRgbColor, otherwise it keeps what it held.
void read_color(VTermScreen* screen, VTermColor color, bool is_default, int& index,
                std::array<std::uint8_t, 3>& rgb) {
  if (is_default) {
    index = kDefaultColor;
    return;
  }
  // Indexes 16 to 255 fall through to RGB: 9 is stored as 9, but 196 becomes kRgbColor with its
  // converted components.
  if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) {
    index = color.indexed.idx;
    return;
  }
  vterm_screen_convert_color_to_rgb(screen, &color);
  index = kRgbColor;
  rgb = {color.rgb.red, color.rgb.green, color.rgb.blue};
}

}  // namespace

ShownScreen show_on_terminal(std::string_view bytes, int columns, int rows) {
  VTerm* vt = vterm_new(rows, columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  // Must precede the caller's bytes, or "a\nb" would put the b in column 1 instead of column 0.
  vterm_input_write(vt, kNewLineMode.data(), kNewLineMode.size());
  vterm_input_write(vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen);

  ShownScreen shown;
  shown.columns = columns;
  shown.rows = rows;
  shown.cells.assign(static_cast<std::size_t>(rows),
                     std::vector<ShownCell>(static_cast<std::size_t>(columns)));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      ShownCell& out = shown.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      out.code_point = cell.chars[0];
      read_color(screen, cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), out.foreground,
                 out.foreground_rgb);
      read_color(screen, cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), out.background,
                 out.background_rgb);
      out.blink = cell.attrs.blink != 0;
    }
  }
  // The state belongs to `vt`, so cursor and pen are copied out before vterm_free.
  VTermState* state = vterm_obtain_state(vt);
  VTermPos cursor{};
  vterm_state_get_cursorpos(state, &cursor);
  shown.cursor_row = cursor.row;
  shown.cursor_column = cursor.col;
  VTermValue foreground{};
  VTermValue background{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
  // Looks at the two colors only; bold or blink left on does not make this false.
  shown.pen_reset =
      VTERM_COLOR_IS_DEFAULT_FG(&foreground.color) && VTERM_COLOR_IS_DEFAULT_BG(&background.color);
  vterm_free(vt);
  return shown;
}

TerminalOutputRun run_with_terminal_output(const std::vector<std::string>& args, int columns,
                                           int rows) {
  int err_pipe[2];
  // Close-on-exec drops both pipe ends at exec, while the dup2 copy on descriptor 2 stays open as
  // the program's standard error.
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int master = -1;
  // The pseudo-terminal keeps its default modes, so output goes through the usual translation.
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    ::dup2(err_pipe[1], 2);
    std::vector<std::string> words = e2e::program_words(e2e::kBinary, args);
    e2e::exec_words(words);
  }
  ::close(err_pipe[1]);
  TerminalOutputRun run;
  // Paired with `sinks` by index: terminal output goes to raw, the pipe to err.
  const std::array<int, 2> fds{master, err_pipe[0]};
  const std::array<std::string*, 2> sinks{&run.raw, &run.err};
  // No deadline of its own: the test's own timeout stops a run that hangs.
  e2e::drain_until(fds, sinks, std::chrono::steady_clock::time_point::max());
  for (const int fd : fds) ::close(fd);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is reported the shell's way: signal 9 gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace preview_test
