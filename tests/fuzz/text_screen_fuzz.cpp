// Any bytes, read as a caller's terminal reads an ANSI or plain bulletin, give a bounded grid
// of valid cells, the same one every time, and terminal output that holds nothing but our own
// SGR sequences, UTF-8 glyphs and line ends: no file can steer the operator's terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "preview/preview_form.h"
#include "preview/preview_terminal.h"
#include "preview/preview_text_screen.h"

namespace {

using nuvik::preview::TextScreen;

bool cells_are_valid(const TextScreen& screen) {
  for (const auto& row : screen.rows) {
    for (const auto& cell : row) {
      if (cell.foreground > 15 || cell.background > 7) return false;
    }
  }
  return true;
}

// Only ESC "[" digits and ';' "m", "\n", and UTF-8 of code points from U+0020 up that are no
// C1 controls.
bool output_is_ours(std::string_view out, std::size_t& lines) {
  lines = 0;
  for (std::size_t k = 0; k < out.size();) {
    const auto byte = static_cast<unsigned char>(out[k]);
    if (byte == '\n') {
      ++lines;
      ++k;
    } else if (byte == 0x1B) {
      if (k + 1 >= out.size() || out[k + 1] != '[') return false;
      k += 2;
      while (k < out.size() && ((out[k] >= '0' && out[k] <= '9') || out[k] == ';')) ++k;
      if (k >= out.size() || out[k] != 'm') return false;
      ++k;
    } else if (byte < 0x20 || byte == 0x7F) {
      return false;
    } else if (byte < 0x80) {
      ++k;
    } else {
      const std::size_t length = byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
      if (length == 0 || k + length > out.size()) return false;
      std::uint32_t code_point = byte & (length == 3 ? 0x0Fu : 0x1Fu);
      for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(out[k + i]);
        if ((next & 0xC0) != 0x80) return false;
        code_point = (code_point << 6) | (next & 0x3Fu);
      }
      if (code_point < 0xA0) return false;
      k += length;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const nuvik::preview::BulletinForm form = nuvik::preview::detect_form(bytes);
  for (const auto as : {form, nuvik::preview::BulletinForm::plain}) {
    TextScreen first;
    TextScreen again;
    nuvik::preview::interpret_text(bytes, as, first);
    nuvik::preview::interpret_text(bytes, as, again);
    fuzz::require(first == again, "the same bytes give the same screen");
    fuzz::require(first.rows.size() <= static_cast<std::size_t>(nuvik::preview::kMaxTextRows),
                  "at most the row limit");
    fuzz::require(cells_are_valid(first), "every cell's colors within the palette");
    const std::string out = nuvik::preview::text_screen_for_terminal(first);
    std::size_t lines = 0;
    fuzz::require(output_is_ours(out, lines), "nothing but our own sequences and glyphs");
    fuzz::require(lines == first.rows.size(), "one line a row");
  }
  return 0;
}
