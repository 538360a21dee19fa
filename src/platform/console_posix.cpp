// Terminal backend of the console: paints the 80x25 model on the controlling terminal with ANSI
// control sequences and UTF-8 glyphs. Only the foreground is ever set, so the terminal's own
// background stays. With no terminal, nothing is painted and nothing else changes.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/write_fully.h"

namespace nuvik::platform {
namespace {

#ifdef NUVIK_FUZZING
constexpr bool kFuzzingBuild = true;
#else
constexpr bool kFuzzingBuild = false;
#endif

constexpr std::int64_t kPaintIntervalNs = 50'000'000;  // the progress row repaints at most 20/s

// SGR foreground for each PC palette index: dark colors 30-37, bright ones 90-97.
constexpr std::array<int, 16> kSgrForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                                90, 94, 92, 96, 91, 95, 93, 97};

struct Terminal {
  int fd = -1;
  int columns = kConsoleColumns;
  int rows = kConsoleRows;
  int color_sent = -1;  // the foreground the terminal has now, -1 when unknown
  int bells_sent = 0;
  std::int64_t last_paint_ns = 0;
  std::array<char, 8192> out{};
  std::size_t used = 0;
};

Terminal& terminal() {
  static Terminal state;
  return state;
}

// A run in the background of its terminal (`nuvik &`) must not write to it: with `stty tostop`
// the first write would stop the process for good. Asked before every paint, as a job can be
// moved between foreground and background while it runs; what was not painted stays dirty.
bool in_foreground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

// Where the cursor goes when the process ends early on a signal (async-signal-safe copy).
volatile std::sig_atomic_t g_exit_row = 1;

std::int64_t now_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void flush_out(Terminal& term) {
  // A vanished terminal takes nothing more; the run goes on.
  if (term.used > 0) (void)write_fully(term.fd, {term.out.data(), term.used});
  term.used = 0;
}

void emit(Terminal& term, char c) {
  if (term.used == term.out.size()) flush_out(term);
  term.out[term.used++] = c;
}

void emit(Terminal& term, std::string_view text) {
  for (const char c : text) emit(term, c);
}

// Decimal without allocation; also used from the signal handler's buffer.
std::size_t format_number(int value, char* out) {
  char digits[12];
  std::size_t count = 0;
  auto rest = static_cast<unsigned>(value < 0 ? 0 : value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

void emit_number(Terminal& term, int value) {
  char digits[12];
  const std::size_t count = format_number(value, digits);
  emit(term, std::string_view(digits, count));
}

void emit_move(Terminal& term, int row, int column) {
  emit(term, "\x1b[");
  emit_number(term, row);
  emit(term, ';');
  emit_number(term, column);
  emit(term, 'H');
}

void emit_glyph(Terminal& term, unsigned char byte) { emit(term, cp437_glyph_utf8(byte).view()); }

void paint(ConsoleScreen& screen, Terminal& term) {
  if (screen.cleared) {
    emit(term, "\x1b[H\x1b[2J");
    screen.cleared = false;
  }
  const int rows = std::min(kConsoleRows, term.rows);
  const int columns = std::min(kConsoleColumns, term.columns);
  for (int row = 0; row < rows; ++row) {
    if (!screen.row_dirty[static_cast<std::size_t>(row)]) continue;
    emit_move(term, row + 1, 1);
    for (int column = 0; column < columns; ++column) {
      const ConsoleCell& cell = screen.at(column, row);
      // A blank shows no foreground, so it needs no color switch of its own.
      if (cell.glyph != ' ' && cell.color != term.color_sent) {
        emit(term, "\x1b[");
        emit_number(term, kSgrForeground[cell.color & 0x0F]);
        emit(term, 'm');
        term.color_sent = cell.color;
      }
      emit_glyph(term, cell.glyph);
    }
  }
  screen.row_dirty.fill(false);
  for (; term.bells_sent < screen.bells_rung; ++term.bells_sent) emit(term, kBell);
  if (screen.row < rows && screen.column < columns)
    emit_move(term, screen.row + 1, screen.column + 1);
  g_exit_row = std::min(screen.lowest_row_used + 2, term.rows + 1);
}

// Puts the colors back and the cursor below the screen, so the shell prompt lands in a clean
// place, then lets the signal end the process as it would have.
void on_fatal_signal(int signal_number) {
  Terminal& term = terminal();
  char text[40] = "\x1b[39m\x1b[";
  std::size_t used = 7;
  const int exit_row = g_exit_row;
  used += format_number(std::min<int>(exit_row, term.rows), text + used);
  text[used++] = ';';
  text[used++] = '1';
  text[used++] = 'H';
  if (exit_row > term.rows) text[used++] = '\n';
  if (term.fd >= 0 && in_foreground(term.fd)) (void)!::write(term.fd, text, used);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

bool console_attach_terminal() {
  // Thousands of runs a second must not paint whatever terminal the fuzzer has.
  if (kFuzzingBuild) return false;
  Terminal& term = terminal();
  if (term.fd >= 0) return true;
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // A run started in the background behaves as one without a terminal, whatever comes later.
  if (!in_foreground(fd)) {
    ::close(fd);
    return false;
  }
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    term.columns = size.ws_col;
    term.rows = size.ws_row;
  }
  term.fd = fd;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    std::signal(signal_number, on_fatal_signal);
  }
  return true;
}

void console_present(ConsoleScreen& screen) {
  Terminal& term = terminal();
  if (term.fd < 0) {
    screen.row_dirty.fill(false);
    screen.cleared = false;
    return;
  }
  if (!in_foreground(term.fd)) {
    term.last_paint_ns = now_ns();  // asked again no sooner than the next paint would be
    return;
  }
  paint(screen, term);
  flush_out(term);
  term.last_paint_ns = now_ns();
}

void console_present_throttled(ConsoleScreen& screen) {
  Terminal& term = terminal();
  if (term.fd < 0) return;
  if (now_ns() - term.last_paint_ns >= kPaintIntervalNs) console_present(screen);
}

void console_finish(ConsoleScreen& screen) {
  Terminal& term = terminal();
  if (term.fd < 0 || !in_foreground(term.fd)) return;
  paint(screen, term);
  emit(term, "\x1b[39m");
  const int below = screen.lowest_row_used + 2;  // rows count from 1 on the terminal
  if (below <= term.rows) {
    emit_move(term, below, 1);
  } else {
    emit_move(term, term.rows, 1);
    emit(term, "\r\n");
  }
  flush_out(term);
}

}  // namespace nuvik::platform
