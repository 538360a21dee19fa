#include "preview/preview_text_screen.h"

#include <algorithm>
#include <cstddef>

namespace nuvik::preview {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kTab = '\t';
constexpr char kEndOfFile = '\x1a';  // Ctrl-Z: DOS ends a text file here
// Parameters past these are dropped or clamped: no terminal position or color needs more, and
// a run of digits must not overflow.
constexpr std::size_t kMaxParameters = 16;
constexpr int kMaxParameterValue = 9999;
constexpr int kBrightOffset = 8;

struct Pen {
  std::uint8_t foreground = kDefaultForeground;  // 0 to 7
  std::uint8_t background = kDefaultBackground;  // 0 to 7
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool concealed = false;
};

struct ControlSequence {
  std::array<int, kMaxParameters> parameters{};
  std::size_t count = 0;  // parameters given; "ESC[m" has none, "ESC[;m" two empty ones
  bool private_marker = false;
  char final_byte = 0;

  // The n-th parameter, 1 when it is missing or 0 (cursor moves count 0 as 1).
  [[nodiscard]] int at_least_one(std::size_t n) const {
    return n < count && parameters[n] > 0 ? parameters[n] : 1;
  }
  [[nodiscard]] int value(std::size_t n) const { return n < count ? parameters[n] : 0; }
};

struct Interpreter {
  explicit Interpreter(TextScreen& target) : screen(target) {}

  TextScreen& screen;
  int column = 0;
  int row = 0;
  int saved_column = 0;
  int saved_row = 0;
  Pen pen;
  bool position_lost = false;  // moved below kMaxTextRows and not back to a known place

  [[nodiscard]] TextCell blank() const {
    TextCell cell;
    cell.background = pen.reverse ? pen.foreground : pen.background;
    return cell;
  }

  // The row, made when it is new; null below the rows kept, where the screen is cut and the
  // interpretation ends.
  TextRow* row_at(int index) {
    if (index >= kMaxTextRows || position_lost) {
      screen.cut = true;
      return nullptr;
    }
    const auto wanted = static_cast<std::size_t>(index) + 1;
    if (screen.rows.size() < wanted) screen.rows.resize(wanted);
    return &screen.rows[static_cast<std::size_t>(index)];
  }

  // Rows are counted only down to kMaxTextRows; past it the cursor waits there until a move to
  // a known place (CUP, restore, a new page), and anything shown meanwhile cuts the screen.
  void move_down(int count) {
    if (row + count > kMaxTextRows) position_lost = true;
    row = std::min(row + count, kMaxTextRows);
  }

  void move_to(int to_column, int to_row) {
    column = to_column;
    row = 0;
    position_lost = false;
    move_down(to_row);
  }

  void put_glyph(unsigned char byte) {
    TextRow* line = row_at(row);
    if (line == nullptr) return;
    const int bright = pen.bold ? kBrightOffset : 0;
    TextCell cell;
    cell.glyph = byte;
    cell.foreground =
        static_cast<std::uint8_t>((pen.reverse ? pen.background : pen.foreground) + bright);
    cell.background = pen.reverse ? pen.foreground : pen.background;
    if (pen.concealed) cell.foreground = cell.background;
    cell.blink = pen.blink;
    (*line)[static_cast<std::size_t>(column)] = cell;
    // The cursor wraps as soon as the last column is written, as a PC terminal's does.
    if (++column == kTextColumns) {
      column = 0;
      move_down(1);
    }
  }

  void erase(int at_row, int from_column, int to_column) {
    TextRow* line = row_at(at_row);
    if (line == nullptr) return;
    std::fill(line->begin() + from_column, line->begin() + to_column, blank());
  }

  void erase_in_display(int mode) {
    const int last_row = static_cast<int>(screen.rows.size()) - 1;
    if (mode == 2) {
      // A new page: ANSI.SYS also takes the cursor home here, and bulletins rely on it.
      screen.rows.clear();
      move_to(0, 0);
      return;
    }
    if (mode == 0) {
      erase(row, column, kTextColumns);
      for (int r = row + 1; r <= last_row; ++r) erase(r, 0, kTextColumns);
    } else if (mode == 1) {
      for (int r = 0; r < row; ++r) erase(r, 0, kTextColumns);
      erase(row, 0, column + 1);
    }
  }

  void erase_in_line(int mode) {
    if (mode == 0) erase(row, column, kTextColumns);
    if (mode == 1) erase(row, 0, column + 1);
    if (mode == 2) erase(row, 0, kTextColumns);
  }

  void select_graphic_rendition(const ControlSequence& sequence) {
    if (sequence.count == 0) {
      pen = Pen{};
      return;
    }
    for (std::size_t k = 0; k < sequence.count; ++k) {
      const int p = sequence.parameters[k];
      if (p == 0) pen = Pen{};
      if (p == 1) pen.bold = true;
      if (p == 22) pen.bold = false;
      if (p == 5 || p == 6) pen.blink = true;
      if (p == 25) pen.blink = false;
      if (p == 7) pen.reverse = true;
      if (p == 27) pen.reverse = false;
      if (p == 8) pen.concealed = true;
      if (p == 28) pen.concealed = false;
      if (p >= 30 && p <= 37) pen.foreground = static_cast<std::uint8_t>(p - 30);
      if (p == 39) pen.foreground = kDefaultForeground;
      if (p >= 40 && p <= 47) pen.background = static_cast<std::uint8_t>(p - 40);
      if (p == 49) pen.background = kDefaultBackground;
      // Extended colors carry their own numbers, which must not be read as attributes.
      if (p == 38 || p == 48) {
        const int kind = sequence.value(k + 1);
        k += kind == 5 ? 2 : kind == 2 ? 4 : 1;
      }
    }
  }

  void act(const ControlSequence& sequence) {
    if (sequence.private_marker) return;  // modes of other terminals: nothing a PC shows
    switch (sequence.final_byte) {
      case 'm':
        select_graphic_rendition(sequence);
        break;
      case 'H':
      case 'f':
        move_to(std::min(sequence.at_least_one(1), kTextColumns) - 1, sequence.at_least_one(0) - 1);
        break;
      case 'A':
        row = std::max(row - sequence.at_least_one(0), 0);
        break;
      case 'B':
        move_down(sequence.at_least_one(0));
        break;
      case 'C':
        column = std::min(column + sequence.at_least_one(0), kTextColumns - 1);
        break;
      case 'D':
        column = std::max(column - sequence.at_least_one(0), 0);
        break;
      case 'J':
        erase_in_display(sequence.value(0));
        break;
      case 'K':
        erase_in_line(sequence.value(0));
        break;
      case 's':
        saved_column = column;
        saved_row = row;
        break;
      case 'u':
        move_to(saved_column, saved_row);
        break;
      default:
        break;  // swallowed: never passed on, never shown
    }
  }
};

bool is_parameter_byte(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate_byte(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final_byte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// Reads the control sequence after ESC "[" at bytes[at]. Returns the index after it, or `at`
// when what follows is not a complete sequence (then ESC shows as its glyph).
std::size_t read_control_sequence(std::string_view bytes, std::size_t at,
                                  ControlSequence& sequence) {
  std::size_t k = at;
  std::size_t field = 0;  // parameters are split at ';', an empty one counts as 0
  while (k < bytes.size() && is_parameter_byte(static_cast<unsigned char>(bytes[k]))) {
    const char c = bytes[k++];
    if (c == ';') {
      ++field;
    } else if (c >= '0' && c <= '9') {
      if (field < kMaxParameters) {
        int& value = sequence.parameters[field];
        value = std::min(value * 10 + (c - '0'), kMaxParameterValue);
      }
    } else {
      sequence.private_marker = true;  // '<' '=' '>' '?' and ':' belong to other terminals
    }
  }
  if (k > at) sequence.count = std::min(field + 1, kMaxParameters);
  while (k < bytes.size() && is_intermediate_byte(static_cast<unsigned char>(bytes[k]))) {
    sequence.private_marker = true;
    ++k;
  }
  if (k >= bytes.size() || !is_final_byte(static_cast<unsigned char>(bytes[k]))) return at;
  sequence.final_byte = bytes[k];
  return k + 1;
}

}  // namespace

void interpret_text(std::string_view bytes, BulletinForm form, TextScreen& screen) {
  screen = TextScreen{};
  Interpreter terminal(screen);
  const bool escapes_act = form != BulletinForm::plain;
  std::size_t k = 0;
  while (k < bytes.size() && !screen.cut) {
    const char c = bytes[k++];
    if (c == kEndOfFile) break;
    if (c == kCarriageReturn) {
      terminal.column = 0;
    } else if (c == kLineFeed) {
      terminal.move_down(1);
    } else if (c == kTab) {
      const int next = (terminal.column / kTabWidth + 1) * kTabWidth;
      terminal.column = std::min(next, kTextColumns - 1);
    } else if (c == kEscape && escapes_act && k < bytes.size() && bytes[k] == '[') {
      ControlSequence sequence;
      const std::size_t after = read_control_sequence(bytes, k + 1, sequence);
      if (after == k + 1) {
        terminal.put_glyph(static_cast<unsigned char>(c));
        continue;
      }
      terminal.act(sequence);
      k = after;
    } else if (c == kEscape && escapes_act && k < bytes.size() &&
               (bytes[k] == '7' || bytes[k] == '8')) {
      if (bytes[k] == '7') {
        terminal.saved_column = terminal.column;
        terminal.saved_row = terminal.row;
      } else {
        terminal.move_to(terminal.saved_column, terminal.saved_row);
      }
      ++k;
    } else {
      terminal.put_glyph(static_cast<unsigned char>(c));
    }
  }
}

}  // namespace nuvik::preview
