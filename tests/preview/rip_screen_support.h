// Where a RIP screen was painted, for tests that check the box a command drew in and how many
// pixels it set.
#pragma once

#include <algorithm>
#include <cstdint>

#include "preview/rip_render.h"

namespace preview_test {

// The smallest box holding the pixels asked for, and their number; an empty box when none is.
struct Painted {
  int left = nuvik::preview::kRipWidth;
  int top = nuvik::preview::kRipHeight;
  int right = -1;
  int bottom = -1;
  int count = 0;
  bool operator==(const Painted&) const = default;
};

// Every pixel that is not the background (0), or with `color` only the pixels of that color.
inline Painted painted_box(const nuvik::preview::RipScreen& s, int color = -1) {
  Painted p;
  for (int y = 0; y < nuvik::preview::kRipHeight; ++y) {
    for (int x = 0; x < nuvik::preview::kRipWidth; ++x) {
      const std::uint8_t pixel = s.at(x, y);
      if (color < 0 ? pixel == 0 : pixel != color) continue;
      ++p.count;
      p.left = std::min(p.left, x);
      p.top = std::min(p.top, y);
      p.right = std::max(p.right, x);
      p.bottom = std::max(p.bottom, y);
    }
  }
  return p;
}

}  // namespace preview_test
