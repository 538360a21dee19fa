// RIPscrip 1.54 renderer: reads a RIP file the way a caller's RIPscrip terminal does and draws it
// on a 640x350 16-color EGA screen. Pure: bytes in, pixels out; no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvik::preview {

inline constexpr int kRipWidth = 640;
inline constexpr int kRipHeight = 350;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// What the terminal shows once the file has arrived: every pixel a palette index (0 to 15),
// and the 16 palette entries as colors (the palette commands can change them).
struct RipScreen {
  std::array<std::uint8_t, static_cast<std::size_t>(kRipWidth) * kRipHeight> pixels{};
  std::array<Rgb, 16> palette{};

  [[nodiscard]] std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * kRipWidth + static_cast<std::size_t>(x)];
  }
  [[nodiscard]] Rgb color_at(int x, int y) const { return palette[at(x, y)]; }
};

// The report lists at most this many distinct skipped commands; later ones are not listed.
inline constexpr std::size_t kRipMaxSkippedListed = 64;

struct RipReport {
  // Commands the renderer does not draw, in the order met ("1Z", "k"...), each once; bytes
  // outside printable ASCII in a name are shown as \xNN.
  std::vector<std::string> skipped_commands;
};

// Draws `bytes` on a fresh screen (black, default palette). Any bytes give a picture: unknown
// commands are skipped, drawing is clipped to the screen, and time and memory stay bounded
// whatever the file holds. `report` may be null.
void render_rip(std::string_view bytes, RipScreen& screen, RipReport* report);

}  // namespace nuvik::preview
