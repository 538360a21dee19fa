// Windows side of the console: paints the 80x25 model in the console window the program runs in.
// A console that takes virtual terminal sequences (Windows 10 and later) gets the same ones as a
// POSIX terminal, with the glyphs as UTF-16; an older one is painted through the console API,
// cell by cell in the visible window. Either way only the foreground is set, so the console's own
// background stays, and its colors, cursor and mode are put back at the end, on Ctrl-C too. With
// no console (a scheduled task run in the background), nothing is painted and nothing else
// changes.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/windows_support.h"

namespace nuvik::platform {
namespace {

constexpr std::uint64_t kPaintIntervalMs = 50;  // the progress row repaints at most 20/s

// SGR foreground for each PC palette index: dark colors 30-37, bright ones 90-97.
constexpr std::array<int, 16> kSgrForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                                90, 94, 92, 96, 91, 95, 93, 97};
constexpr WORD kForegroundBits = 0x0F;

struct Console {
  HANDLE out = INVALID_HANDLE_VALUE;
  bool sequences = false;  // the console takes virtual terminal sequences
  DWORD original_mode = 0;
  WORD original_attributes = 7;
  COORD origin{0, 0};  // the window's top left cell in the screen buffer when the run began
  int columns = kConsoleColumns;
  int rows = kConsoleRows;
  int color_sent = -1;  // the foreground the console has now, -1 when unknown
  int bells_sent = 0;
  std::uint64_t last_paint_ms = 0;
  std::array<wchar_t, 8192> text{};
  std::size_t used = 0;
};

Console& the_console() {
  static Console console;
  return console;
}

// Where the cursor goes when the run ends early (Ctrl-C, the window closed): the row below the
// lowest one used, counted from 1.
volatile LONG g_exit_row = 1;

void flush_text(Console& console) {
  DWORD written = 0;
  // A console that went away takes nothing more; the run goes on.
  if (console.used > 0) {
    (void)::WriteConsoleW(console.out, console.text.data(), static_cast<DWORD>(console.used),
                          &written, nullptr);
  }
  console.used = 0;
}

void emit(Console& console, wchar_t c) {
  if (console.used == console.text.size()) flush_text(console);
  console.text[console.used++] = c;
}

void emit(Console& console, std::string_view ascii) {
  for (const char c : ascii) emit(console, static_cast<wchar_t>(c));
}

void emit_number(Console& console, int value) {
  std::array<char, 12> digits{};
  std::size_t count = 0;
  auto rest = static_cast<unsigned>(value < 0 ? 0 : value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  while (count > 0) emit(console, static_cast<wchar_t>(digits[--count]));
}

void emit_move(Console& console, int row, int column) {
  emit(console, "\x1b[");
  emit_number(console, row);
  emit(console, ";");
  emit_number(console, column);
  emit(console, "H");
}

wchar_t glyph_of(unsigned char byte) { return static_cast<wchar_t>(kCp437Glyphs[byte]); }

COORD cell_at(const Console& console, int column, int row) {
  return COORD{static_cast<SHORT>(console.origin.X + column),
               static_cast<SHORT>(console.origin.Y + row)};
}

void paint_with_sequences(ConsoleScreen& screen, Console& console, int rows, int columns) {
  if (screen.cleared) {
    emit(console, "\x1b[H\x1b[2J");
    screen.cleared = false;
  }
  for (int row = 0; row < rows; ++row) {
    if (!screen.row_dirty[static_cast<std::size_t>(row)]) continue;
    emit_move(console, row + 1, 1);
    for (int column = 0; column < columns; ++column) {
      const ConsoleCell& cell = screen.at(column, row);
      // A blank shows no foreground, so it needs no color switch of its own.
      if (cell.glyph != ' ' && cell.color != console.color_sent) {
        emit(console, "\x1b[");
        emit_number(console, kSgrForeground[cell.color & 0x0F]);
        emit(console, "m");
        console.color_sent = cell.color;
      }
      emit(console, glyph_of(cell.glyph));
    }
  }
  for (; console.bells_sent < screen.bells_rung; ++console.bells_sent) emit(console, L'\a');
  if (screen.row < rows && screen.column < columns) {
    emit_move(console, screen.row + 1, screen.column + 1);
  }
  flush_text(console);
}

void paint_with_console_calls(ConsoleScreen& screen, Console& console, int rows, int columns) {
  const WORD background = console.original_attributes & static_cast<WORD>(~kForegroundBits);
  if (screen.cleared) {
    DWORD done = 0;
    for (int row = 0; row < console.rows; ++row) {
      const COORD start = cell_at(console, 0, row);
      (void)::FillConsoleOutputCharacterW(console.out, L' ', static_cast<DWORD>(console.columns),
                                          start, &done);
      (void)::FillConsoleOutputAttribute(console.out, console.original_attributes,
                                         static_cast<DWORD>(console.columns), start, &done);
    }
    screen.cleared = false;
  }
  std::array<CHAR_INFO, kConsoleColumns> cells{};
  for (int row = 0; row < rows; ++row) {
    if (!screen.row_dirty[static_cast<std::size_t>(row)]) continue;
    for (int column = 0; column < columns; ++column) {
      const ConsoleCell& cell = screen.at(column, row);
      CHAR_INFO& out = cells[static_cast<std::size_t>(column)];
      out.Char.UnicodeChar = glyph_of(cell.glyph);
      out.Attributes = static_cast<WORD>(background | (cell.color & kForegroundBits));
    }
    const COORD at = cell_at(console, 0, row);
    SMALL_RECT area{at.X, at.Y, static_cast<SHORT>(at.X + columns - 1), at.Y};
    (void)::WriteConsoleOutputW(console.out, cells.data(), COORD{static_cast<SHORT>(columns), 1},
                                COORD{0, 0}, &area);
  }
  for (; console.bells_sent < screen.bells_rung; ++console.bells_sent) emit(console, L'\a');
  flush_text(console);
  if (screen.row < rows && screen.column < columns) {
    (void)::SetConsoleCursorPosition(console.out, cell_at(console, screen.column, screen.row));
  }
}

void paint(ConsoleScreen& screen, Console& console) {
  const int rows = std::min(kConsoleRows, console.rows);
  const int columns = std::min(kConsoleColumns, console.columns);
  if (console.sequences) {
    paint_with_sequences(screen, console, rows, columns);
  } else {
    paint_with_console_calls(screen, console, rows, columns);
  }
  screen.row_dirty.fill(false);
  ::InterlockedExchange(&g_exit_row, std::min(screen.lowest_row_used + 2, console.rows + 1));
}

// Puts the console's colors, cursor and mode back: the cursor at column 1 of `row` (from 1),
// or on a new line below the window when the screen filled it.
void restore(Console& console, int row) {
  const int shown = std::min(row, console.rows);
  if (console.sequences) {
    emit(console, "\x1b[39m");
    emit_move(console, shown, 1);
    if (row > console.rows) emit(console, "\r\n");
    flush_text(console);
  } else {
    (void)::SetConsoleTextAttribute(console.out, console.original_attributes);
    (void)::SetConsoleCursorPosition(console.out, cell_at(console, 0, shown - 1));
    if (row > console.rows) emit(console, L'\n');
    flush_text(console);
  }
  (void)::SetConsoleMode(console.out, console.original_mode);
}

// Ctrl-C, Ctrl-Break or the window being closed: the console is put back as the run found it,
// then the system's own handling ends the process as it would have. The system calls this on a
// thread of its own while the main thread may be painting, so the restore goes through a text
// buffer of its own, with the console's settings copied: the painting one is never touched.
BOOL WINAPI on_console_event(DWORD) {
  const Console& shared = the_console();
  if (shared.out == INVALID_HANDLE_VALUE) return FALSE;
  const auto own = std::make_unique<Console>();
  own->out = shared.out;
  own->sequences = shared.sequences;
  own->original_mode = shared.original_mode;
  own->original_attributes = shared.original_attributes;
  own->origin = shared.origin;
  own->columns = shared.columns;
  own->rows = shared.rows;
  restore(*own, static_cast<int>(g_exit_row));
  return FALSE;
}

}  // namespace

bool console_attach_terminal() {
  Console& console = the_console();
  if (console.out != INVALID_HANDLE_VALUE) return true;
  // The console of the process, whatever its standard streams were redirected to; none at all
  // for a program started without one.
  const HANDLE out =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  DWORD mode = 0;
  if (!::GetConsoleScreenBufferInfo(out, &info) || !::GetConsoleMode(out, &mode)) {
    ::CloseHandle(out);
    return false;
  }
  console.out = out;
  console.original_mode = mode;
  console.original_attributes = info.wAttributes;
  console.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  console.columns = info.srWindow.Right - info.srWindow.Left + 1;
  console.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  console.sequences = ::SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT |
                                                ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  (void)::SetConsoleCtrlHandler(on_console_event, TRUE);
  return true;
}

void console_present(ConsoleScreen& screen) {
  Console& console = the_console();
  if (console.out == INVALID_HANDLE_VALUE) {
    screen.row_dirty.fill(false);
    screen.cleared = false;
    return;
  }
  paint(screen, console);
  console.last_paint_ms = ::GetTickCount64();
}

void console_present_throttled(ConsoleScreen& screen) {
  Console& console = the_console();
  if (console.out == INVALID_HANDLE_VALUE) return;
  if (::GetTickCount64() - console.last_paint_ms >= kPaintIntervalMs) console_present(screen);
}

void console_finish(ConsoleScreen& screen) {
  Console& console = the_console();
  if (console.out == INVALID_HANDLE_VALUE) return;
  paint(screen, console);
  restore(console, screen.lowest_row_used + 2);  // rows count from 1 on the console
  (void)::SetConsoleCtrlHandler(on_console_event, FALSE);
}

}  // namespace nuvik::platform
