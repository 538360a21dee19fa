// Any bytes read as a stroked font file are refused or give a font whose every character draws
// inside the clip, in the pen's color only, and stops within the work limit; RIP text in that
// font renders like any other, the same picture every time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "preview/rip_draw.h"
#include "preview/rip_render.h"
#include "preview/rip_stroke_font.h"

namespace {

using nuvik::preview::RipCanvas;
using nuvik::preview::RipPoint;
using nuvik::preview::RipRect;
using nuvik::preview::RipScreen;
using nuvik::preview::RipStrokeFont;

constexpr std::uint8_t kPen = 9;
constexpr RipRect kClip = {100, 60, 420, 250};
// Twenty screens' worth, a tenth of a picture's: enough to draw every code at every size.
constexpr std::uint64_t kLimit =
    std::uint64_t{20} * nuvik::preview::kRipWidth * nuvik::preview::kRipHeight;

class FuzzFont final : public nuvik::preview::RipFiles {
 public:
  explicit FuzzFont(const RipStrokeFont& font) : font_(font) {}
  const RipStrokeFont* stroke_font(int number) override { return number == 1 ? &font_ : nullptr; }
  const nuvik::preview::RipImage* icon(std::string_view) override { return nullptr; }

 private:
  const RipStrokeFont& font_;
};

bool inside(const RipRect& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RipStrokeFont font;
  const bool read = nuvik::preview::read_chr_font(bytes, font);
  if (size > nuvik::preview::kRipMaxChrBytes)
    fuzz::require(!read, "a file over the limit is refused");
  if (!read) return 0;
  fuzz::require(font.count >= 1 && font.first + font.count <= 256, "the codes fit in a byte");
  for (int code = font.first; code < font.first + font.count; ++code) {
    fuzz::require(font.start[static_cast<std::size_t>(code)] < font.strokes.size(),
                  "every character starts inside the stroke data");
  }

  static auto screen = std::make_unique<RipScreen>();
  screen->pixels.fill(0);
  std::string every_code;
  for (int code = 0; code < 256; ++code) every_code.push_back(static_cast<char>(code));
  std::uint64_t work = 0;
  const RipCanvas canvas{screen.get(), kClip, &work, kLimit};
  for (const int text_size : {1, 4, 10}) {
    for (const bool vertical : {false, true}) {
      for (const RipPoint at : {RipPoint{110, 70}, RipPoint{400, 240}, RipPoint{-300, 500}}) {
        const int width = nuvik::preview::draw_stroke_text(canvas, font, at, every_code, kPen,
                                                           text_size, vertical);
        fuzz::require(width == nuvik::preview::stroke_text_width(font, every_code, text_size),
                      "the advance is the text's width");
      }
    }
  }
  // Past the limit a text stops within about one stroke's work.
  fuzz::require(work < kLimit + 4096, "stroked text stops at the work limit");
  for (int y = 0; y < nuvik::preview::kRipHeight; ++y) {
    for (int x = 0; x < nuvik::preview::kRipWidth; ++x) {
      const std::uint8_t pixel = screen->at(x, y);
      fuzz::require(pixel == 0 || (pixel == kPen && inside(kClip, x, y)),
                    "strokes only in the pen's color, inside the clip");
    }
  }

  // Through the renderer, as font 1, both ways and at both ends of the sizes, twice.
  const std::string rip = "!|*|c0E|Y01000A00|@0A0A" + every_code.substr(33, 94) +
                          "|Y01010100|@HR05" + every_code.substr(33, 94) +
                          "|v0A0AAAAA|Y01000400|@0000Viewport|TAgain\r\n";
  FuzzFont files(font);
  static auto first = std::make_unique<RipScreen>();
  static auto again = std::make_unique<RipScreen>();
  nuvik::preview::render_rip(rip, *first, nullptr, nuvik::preview::kRipMaxWork, &files);
  nuvik::preview::render_rip(rip, *again, nullptr, nuvik::preview::kRipMaxWork, &files);
  fuzz::require(first->pixels == again->pixels, "the same picture every time");
  fuzz::require(std::all_of(first->pixels.begin(), first->pixels.end(),
                            [](std::uint8_t p) { return p < 16; }),
                "every pixel is a palette index");
  return 0;
}
