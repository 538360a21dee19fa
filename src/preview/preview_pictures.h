// Bulletins as pictures: ANSI and plain text drawn by libansilove as a PC shows them (80
// columns, the IBM PC 80x25 font in 9-pixel cells), and a RIPscrip screen in its palette colors.
// No file I/O: pictures are handed back in memory.
#pragma once

#include <string>
#include <string_view>

#include "preview/png_file.h"
#include "preview/rip_render.h"

namespace nuvik::preview {

// A VGA text cell is 9 pixels wide: the ninth column repeats the line-drawing glyphs' last one.
inline constexpr int kTextCellBits = 9;

// Draws ANSI or plain text as libansilove's ANSI loader does (the same picture as its
// command-line tool gives with 9-bit cells). Empty bytes give one blank row. False, with
// `error` set, when the library refuses the bytes or cannot make the picture.
bool draw_text_picture(std::string_view bytes, RgbPicture& picture, std::string& error);

// The screen as a kRipWidth x kRipHeight picture, each pixel in its palette entry's color.
[[nodiscard]] RgbPicture rip_screen_picture(const RipScreen& screen);

}  // namespace nuvik::preview
