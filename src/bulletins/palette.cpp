#include "bulletins/palette.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace nuvik {
namespace {

constexpr std::int16_t kNormalToken = 0;
constexpr std::int16_t kBrightToken = 1;
constexpr std::int16_t kFirstForeground = 30;
constexpr std::int16_t kLastForeground = 37;
constexpr std::int16_t kFirstBackground = 40;
constexpr std::int16_t kLastBackground = 47;
constexpr std::int16_t kBrightOffset = 8;  // the PC palette's bright half

// ANSI orders black, red, green, yellow, blue, magenta, cyan, white; the PC palette has red and
// blue the other way round.
constexpr std::array<std::int16_t, 8> kPcIndexOfAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

enum class Map { normal, bright, background };

std::int16_t convert(std::int16_t value, Map map) {
  if (value >= kFirstBackground && value <= kLastBackground) {
    // Background numbers never take the bright half, whatever token stands before them.
    return kPcIndexOfAnsiColor[static_cast<std::size_t>(value - kFirstBackground)];
  }
  if (map != Map::background && value >= kFirstForeground && value <= kLastForeground) {
    const std::int16_t index =
        kPcIndexOfAnsiColor[static_cast<std::size_t>(value - kFirstForeground)];
    return map == Map::bright ? static_cast<std::int16_t>(index + kBrightOffset) : index;
  }
  return value;  // no map lists it: the RIP writer gets it as it is
}

}  // namespace

void sgr_to_palette(ColorTable& colors, std::uint16_t entry_count) {
  // The walk is by tokens, not by positions: an attribute value pairs with the entry after it
  // wherever it stands, so a table out of step with its layout is converted in its own way.
  const std::size_t count = std::min<std::size_t>(entry_count, colors.entries.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t value = colors.entries[i];
    if (value == kNormalToken || value == kBrightToken) {
      if (i + 1 == count) return;  // a token in the last place has no color after it
      ++i;
      colors.entries[i] =
          convert(colors.entries[i], value == kBrightToken ? Map::bright : Map::normal);
    } else {
      colors.entries[i] = convert(value, Map::background);
    }
  }
}

}  // namespace nuvik
