/*
 * Runs a program on a pseudo-terminal of a chosen size and works out what a user would have seen
 * on it. The child keeps the terminal as standard input and, unless told otherwise, standard
 * error, while standard output goes into a pipe. The parent collects the bytes of all three
 * streams until they end or the deadline passes, reaps the child, and only then replays the
 * terminal's bytes through libvterm. The replay fills in the cells, cursor, bells and scrolled-off
 * lines of the result.
 */
#include "e2e/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "platform/cp437.h"

extern char** environ;

namespace e2e {
namespace {

// Code point back to the code page 437 byte that the program painted. 0x00 shares its glyph
// (a blank) with 0x20 and is left out, so a blank reads back as 0x20.
const std::map<std::uint32_t, unsigned char>& glyph_bytes() {
  static const std::map<std::uint32_t, unsigned char> table = [] {
    std::map<std::uint32_t, unsigned char> built;
    for (std::size_t byte = 1; byte < nuvik::platform::kCp437Glyphs.size(); ++byte) {
      // emplace keeps an entry that is already there, so of two bytes with the same glyph the
      // lower one is read back.
      built.emplace(nuvik::platform::kCp437Glyphs[byte], static_cast<unsigned char>(byte));
    }
    return built;
  }();
  return table;
}

unsigned char byte_of(std::uint32_t code_point) {
  if (code_point == 0) return ' ';  // a cell nothing was ever written to
  const auto& table = glyph_bytes();
  const auto found = table.find(code_point);
  // 0 marks a character outside the code page; no painted byte reads back as 0, since the table
  // starts at 1.
  return found == table.end() ? 0 : found->second;
}

// The emulator numbers colors in ANSI order (red is 1, blue 4); the PC palette swaps red and
// blue (blue is 1, red 4). Bright colors are 8 up in both.
int color_index(const VTermColor& color) {
  // A default color also carries a type of its own, so this test has to come before the one for
  // indexed colors.
  if (VTERM_COLOR_IS_DEFAULT_FG(&color)) return kDefaultColor;
  if (!VTERM_COLOR_IS_INDEXED(&color)) return kRgbColor;
  const int ansi = color.indexed.idx;
  if (ansi > 15) return kRgbColor;
  // Bits 1 and 3 stay, bits 0 and 2 change places: red 1 gives 4, blue 4 gives 1, and bright red 9
  // (1001) gives 12 (1100).
  return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
}

TerminalCell to_cell(const VTermScreenCell& cell) {
  TerminalCell out;
  out.glyph = byte_of(cell.chars[0]);
  out.foreground = color_index(cell.fg);
  out.default_background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  out.width = cell.width;
  return out;
}

// What the libvterm callbacks get as their user pointer. It owns neither object, and both must
// live until the emulator is freed.
struct Emulation {
  TerminalRun* run;
  VTermScreen* screen;
};

std::string screen_row_text(VTermScreen* screen, int row, int columns) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    text.push_back(static_cast<char>(to_cell(cell).glyph));
  }
  return text;
}

// What the screen showed when the bell rang.
int on_bell(void* user) {
  // libvterm calls this in the middle of vterm_input_write, so the rows hold what came before the
  // bell and nothing after it.
  auto& emulation = *static_cast<Emulation*>(user);
  std::vector<std::string> rows;
  for (int row = 0; row < emulation.run->rows; ++row) {
    rows.push_back(screen_row_text(emulation.screen, row, emulation.run->columns));
  }
  emulation.run->screens_at_bells.push_back(rows);
  return 1;
}

// Called as a line leaves the top of the screen, the last chance to read it; the lines gather
// oldest first.
int on_push_line(int columns, const VTermScreenCell* cells, void* user) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    text.push_back(static_cast<char>(to_cell(cells[column]).glyph));
  }
  static_cast<Emulation*>(user)->run->scrolled_off.push_back(text);
  return 1;
}

void emulate(TerminalRun& run, std::string_view shown_before) {
  VTerm* vt = vterm_new(run.rows, run.columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  VTermScreenCallbacks callbacks{};
  callbacks.bell = on_bell;
  callbacks.sb_pushline = on_push_line;
  Emulation emulation{&run, screen};
  vterm_screen_set_callbacks(screen, &callbacks, &emulation);
  vterm_screen_reset(screen, 1);
  // The earlier screen content goes in first, so that the program's output lands on top of it.
  // Bells and scrolled lines it caused are then dropped, leaving those of the program alone.
  vterm_input_write(vt, shown_before.data(), shown_before.size());
  run.screens_at_bells.clear();
  run.scrolled_off.clear();
  vterm_input_write(vt, run.raw.data(), run.raw.size());
  vterm_screen_flush_damage(screen);
  run.bells = static_cast<int>(run.screens_at_bells.size());

  run.cells.assign(static_cast<std::size_t>(run.rows),
                   std::vector<TerminalCell>(static_cast<std::size_t>(run.columns)));
  for (int row = 0; row < run.rows; ++row) {
    for (int column = 0; column < run.columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      run.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = to_cell(cell);
    }
  }
  VTermState* state = vterm_obtain_state(vt);
  VTermPos cursor{};
  vterm_state_get_cursorpos(state, &cursor);
  // libvterm counts from 0, the result from 1, as terminal escape sequences do.
  run.cursor_row = cursor.row + 1;
  run.cursor_column = cursor.col + 1;
  VTermValue pen{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &pen);
  run.pen_reset = VTERM_COLOR_IS_DEFAULT_FG(&pen.color);
  vterm_free(vt);
}

// Runs in the forked child and never returns: it either becomes the program or exits with a
// status, 126 if the directory cannot be entered.
[[noreturn]] void exec_child(const fs::path& cwd, const TerminalOptions& options, int out_fd,
                             int err_fd) {
  ::dup2(out_fd, 1);
  if (options.stderr_to_pipe) ::dup2(err_fd, 2);
  if (::chdir(cwd.c_str()) != 0) ::_exit(126);
  for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<std::string> words = program_words(options.binary, options.args, options.wrapper);
  if (options.background) {
    // As a shell runs `program &`: the terminal's foreground stays with this process, the job
    // gets a process group of its own.
    termios modes{};
    ::tcgetattr(0, &modes);
    // With TOSTOP a background job that writes to the terminal gets SIGTTOU, which by default
    // stops it; without the flag the write would simply go through.
    modes.c_lflag |= TOSTOP;
    ::tcsetattr(0, TCSANOW, &modes);
    // Parent and child both call setpgid, so the job's group is in place whichever of them runs
    // first.
    const pid_t job = ::fork();
    if (job < 0) ::_exit(125);
    if (job == 0) {
      ::setpgid(0, 0);
      // A hung job is in a group of its own, out of reach of the kill at the timeout: it ends
      // with the process that waits for it.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      exec_words(words);
    }
    ::setpgid(job, job);
    int status = 0;
    // WUNTRACED makes the wait return for a stopped job too, which would otherwise hang here until
    // the timeout.
    while (::waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
      ::kill(job, SIGKILL);
      ::_exit(kStoppedExit);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  exec_words(words);
}

}  // namespace

std::string TerminalRun::row_text(int row) const {
  std::string text;
  for (const TerminalCell& one : cells.at(static_cast<std::size_t>(row - 1))) {
    text.push_back(static_cast<char>(one.glyph));
  }
  return text;
}

// Column comes first, and both count from 1. A position off the screen throws std::out_of_range; 0
// does too, as it wraps to a huge index.
const TerminalCell& TerminalRun::cell(int column, int row) const {
  return cells.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

TerminalRun run_in_terminal(const fs::path& cwd, const TerminalOptions& options) {
  TerminalRun run;
  run.columns = options.columns;
  run.rows = options.rows;
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies made by dup2 do not
  // inherit the flag and stay open.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Raw mode: the bytes read back are exactly the bytes the program wrote (no LF to CR LF).
  termios modes{};
  ::cfmakeraw(&modes);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, &modes, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  // The child does not come back from this call. The parent then closes its own write ends, or the
  // pipes would never reach end of file.
  if (child == 0) exec_child(cwd, options, out_pipe[1], err_pipe[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  const std::array<int, 3> fds{master, out_pipe[0], err_pipe[0]};
  const std::array<std::string*, 3> sinks{&run.raw, &run.out, &run.err};
  if (!drain_until(fds, sinks, deadline)) {
    run.timed_out = true;
    ::kill(child, SIGKILL);
  }
  for (const int fd : {master, out_pipe[0], err_pipe[0]}) ::close(fd);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is reported as a shell does: SIGKILL, number 9, gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  emulate(run, options.shown_before);
  return run;
}

// Collects the numbers of all color and attribute sequences into one flat list: ESC[0;31m adds 0
// and 31, ESC[m adds a single 0. Sequences with another final letter, or cut off at the end, add
// nothing.
std::vector<int> sgr_parameters(std::string_view raw) {
  std::vector<int> found;
  for (std::size_t at = raw.find("\x1b["); at != std::string_view::npos;
       at = raw.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < raw.size() && ((raw[end] >= '0' && raw[end] <= '9') || raw[end] == ';')) ++end;
    if (end >= raw.size() || raw[end] != 'm') continue;
    int value = 0;
    // The loop includes the final m, which closes the last number as a semicolon closes the
    // others.
    for (std::size_t i = at + 2; i <= end; ++i) {
      if (raw[i] == ';' || raw[i] == 'm') {
        found.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (raw[i] - '0');
      }
    }
  }
  return found;
}

}  // namespace e2e
