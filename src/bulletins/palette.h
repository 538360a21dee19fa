// Palette conversion: turns the color table's ANSI SGR numbers into 16-color PC palette indices
// in place, for the RIP bulletin. Values no map lists stay as they are.
#pragma once

#include <cstdint>

#include "run/color_table.h"

namespace nuvik {

// Walks entries 0 to entry_count - 1 as tokens: 0 or 1 is an attribute and converts the entry
// after it (normal or bright map); any other value is a background and converts itself.
void sgr_to_palette(ColorTable& colors, std::uint16_t entry_count);

}  // namespace nuvik
