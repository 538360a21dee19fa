// Bulletins for the operator's terminal: a text screen as UTF-8 glyphs with our own SGR colors,
// and a picture as Unicode half blocks in 24-bit color. Only sequences made here reach the
// terminal, never a byte of the file's own. Pure: text out, no I/O.
#pragma once

#include <string>

#include "preview/png_file.h"
#include "preview/preview_text_screen.h"

namespace nuvik::preview {

// A picture is shown as a 4:3 screen, as a caller's monitor showed a 640x350 one, with each
// half block taken as a square pixel.
inline constexpr int kScreenAspectWidth = 4;
inline constexpr int kScreenAspectHeight = 3;

// Every row of the screen, all kTextColumns cells, each glyph in UTF-8 with its colors as the
// 16 SGR colors (bright foregrounds 90-97), blink as SGR 5; each row ends in a reset and "\n".
[[nodiscard]] std::string text_screen_for_terminal(const TextScreen& screen);

// The picture scaled by area to `width` x `height` pixels: each pixel the mean of the source
// pixels it covers (wholly or only by a fraction), so a line thinner than the step still tints
// its pixel. An empty picture, or a size below 1 or above the picture's own, gives an empty one.
[[nodiscard]] RgbPicture scale_down_by_area(const RgbPicture& picture, int width, int height);

// The picture fitted to `columns` (at most its width) and, when `rows` is above 0, to `rows` less
// one (the line the shell's prompt takes after it), at kScreenAspect, each half-block pixel the
// mean of the picture's pixels it covers (scale_down_by_area), in rows of U+2580 upper half
// blocks: the upper pixel as foreground, the lower as background, in 24-bit SGR colors; each row
// ends in a reset and "\n". Empty for an empty picture or columns below 1.
[[nodiscard]] std::string picture_for_terminal(const RgbPicture& picture, int columns,
                                               int rows = 0);

}  // namespace nuvik::preview
