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

// How much drawing one picture may take, in pixels' worth of work as the drawing primitives
// count it (RipCanvas::work): two hundred whole screens. A real scene needs a few screens' worth;
// a file that repeats a full-screen fill or paste a hundred thousand times would otherwise keep
// the renderer busy for many seconds within the size a bulletin may have. At this limit the
// costliest such file takes a fraction of a second, and a few seconds in the fuzzer's sanitizer
// build, so that the fuzzer's time limit finds only real stalls.
inline constexpr std::uint64_t kRipMaxWork =
    std::uint64_t{200} * static_cast<std::uint64_t>(kRipWidth) * kRipHeight;

struct RipReport {
  // Commands the renderer does not draw, in the order met ("1Z", "k"...), each once; bytes
  // outside printable ASCII in a name are shown as \xNN.
  std::vector<std::string> skipped_commands;
  // The file asked for more work than the render allows: nothing after the command or text that
  // passed the limit was drawn, and the picture is the screen as it stood then.
  bool stopped_for_work = false;
};

struct RipImage;
struct RipStrokeFont;

// The files of the caller's terminal that a RIP screen may name: its stroked fonts and its
// icons. The renderer asks for each as it meets it and the caller finds and reads them, so that
// rendering stays free of I/O.
class RipFiles {
 public:
  virtual ~RipFiles() = default;
  // Stroked font 1 to 10, or null when it is not at hand (text is then drawn in the 8x8 font).
  virtual const RipStrokeFont* stroke_font(int number) = 0;
  // The icon in the file of that name ("EXIT.ICN": the renderer adds the .ICN a RIP file may
  // leave out), or null when there is none (the terminal then shows its note instead).
  virtual const RipImage* icon(std::string_view name) = 0;
};

// Draws `bytes` on a fresh screen (black, default palette). Any bytes give a picture: unknown
// commands are skipped, drawing is clipped to the screen, and time and memory stay bounded
// whatever the file holds (past `max_work`, drawing stops). `report` may be null, and so may
// `files`: then there are no stroked fonts and no icons.
void render_rip(std::string_view bytes, RipScreen& screen, RipReport* report,
                std::uint64_t max_work = kRipMaxWork, RipFiles* files = nullptr);

}  // namespace nuvik::preview
