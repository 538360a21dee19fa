// The color record: the 19 color numbers (ANSI SGR values until a writer converts a copy) and
// the header and footer texts around every bulletin. Filled by read_color_file. No code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace nuvik {

inline constexpr std::size_t kColorEntries = 19;
// A header or footer equal to this (upper case, one line end) is not written.
inline constexpr std::string_view kDisablingText = "NONE\n";

// Background, then attribute/foreground pairs: frame, title, Sunday ... Saturday.
struct ColorTable {
  std::array<std::int16_t, kColorEntries> entries{};
};

// Indices into ColorTable::entries.
enum ColorEntry : std::size_t {
  kBackground = 0,
  kFrameAttribute = 1,
  kFrameForeground = 2,
  kTitleAttribute = 3,
  kTitleForeground = 4,
  kFirstDayAttribute = 5,  // Sunday; each later day two entries further on
};
// The foreground entry of display column `day` (0 = Sunday ... 6 = Saturday).
[[nodiscard]] constexpr std::size_t day_foreground_entry(int day) {
  return kFirstDayAttribute + 1 + 2 * static_cast<std::size_t>(day);
}

inline constexpr std::array<std::int16_t, kColorEntries> kDefaultColors = {
    40, 1, 37, 1, 33, 1, 31, 1, 32, 1, 33, 1, 34, 1, 35, 1, 36, 1, 37};

struct BulletinText {
  LineText header;  // kept with its line end, as read
  LineText footer;
};

// True when a writer prints `text`: it is neither empty nor exactly the disabling value.
[[nodiscard]] bool is_printed(const LineText& text);

}  // namespace nuvik
