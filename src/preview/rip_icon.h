// RIPscrip icon files (.ICN): the screen image a BGI grab of a 16-color EGA screen gives, saved
// as it is. The reader only: bytes in, an image out; no I/O and no drawing.
#pragma once

#include <cstddef>
#include <string_view>

#include "preview/rip_draw.h"

namespace nuvik::preview {

// An icon is at most a whole screen: four bit planes of 80 bytes a row, 350 rows, its two size
// words and the two bytes of padding after the rows.
inline constexpr std::size_t kRipMaxIcnBytes =
    4 + 4 * (static_cast<std::size_t>(kRipWidth) / 8) * kRipHeight + 2;

// Reads an icon file into `image`, each pixel a palette index 0 to 15. False for a file shorter
// than its rows, an icon wider or taller than the screen, or more than kRipMaxIcnBytes; the
// padding at the end may be missing.
bool read_icn(std::string_view bytes, RipImage& image);

}  // namespace nuvik::preview
