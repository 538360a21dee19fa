// The screen of a caller's ANSI terminal: ANSI and plain bulletins interpreted into a grid of
// 80-column cells (code page 437 glyph, colors, blink). Pure: bytes in, cells out; no I/O, and
// nothing of the file's own sequences is kept but their effect on the cells.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "preview/preview_form.h"

namespace nuvik::preview {

inline constexpr int kTextColumns = 80;
// Far below any bulletin; keeps a hostile file from growing the grid (or a picture of it)
// without end.
inline constexpr int kMaxTextRows = 1000;
inline constexpr int kTabWidth = 8;
inline constexpr std::uint8_t kDefaultForeground = 7;  // grey
inline constexpr std::uint8_t kDefaultBackground = 0;  // black

// Colors in the order of the SGR numbers (0 black, 1 red, 2 green, 3 brown, 4 blue, 5 magenta,
// 6 cyan, 7 grey), bright foregrounds 8 up.
struct TextCell {
  std::uint8_t glyph = ' ';  // code page 437 byte
  std::uint8_t foreground = kDefaultForeground;
  std::uint8_t background = kDefaultBackground;
  bool blink = false;
  bool operator==(const TextCell&) const = default;
};

using TextRow = std::array<TextCell, kTextColumns>;

struct TextScreen {
  // From the top down to the lowest row that was written or erased; rows below it are blank.
  std::vector<TextRow> rows;
  // The text reached below kMaxTextRows: the rest of the file was not interpreted.
  bool cut = false;
  bool operator==(const TextScreen&) const = default;
};

// Interprets `bytes` on a fresh screen as a caller's terminal does: each byte is one glyph,
// wrapping after column 80; CR returns, LF goes down a row, TAB goes to the next multiple of 8,
// and a Ctrl-Z ends the file (what follows it, such as a SAUCE record, is not shown). In every
// form but plain, ESC "[" sequences act: SGR colors and attributes, CUP/HVP, CUU/CUD/CUF/CUB, ED,
// EL, save and restore (ESC "[s"/"[u" and ESC 7/8); other sequences are swallowed. Every other
// control byte, and in the plain form ESC too, shows as its glyph. Any bytes give a screen of
// at most kMaxTextRows rows.
void interpret_text(std::string_view bytes, BulletinForm form, TextScreen& screen);

}  // namespace nuvik::preview
