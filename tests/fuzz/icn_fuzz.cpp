// Any bytes read as an icon file are refused or give an image of at most a screen whose pixels
// are palette indices; put on the screen in any mode it stays inside the clip, and a RIP screen
// that shows it through the icon command and icon buttons renders the same picture every time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "preview/rip_draw.h"
#include "preview/rip_icon.h"
#include "preview/rip_render.h"

namespace {

using nuvik::preview::RipImage;
using nuvik::preview::RipImageMode;
using nuvik::preview::RipRect;
using nuvik::preview::RipScreen;

constexpr RipRect kClip = {100, 60, 420, 250};

bool inside(const RipRect& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RipImage icon;
  const bool read = nuvik::preview::read_icn(bytes, icon);
  if (size > nuvik::preview::kRipMaxIcnBytes)
    fuzz::require(!read, "a file over the limit is refused");
  if (!read) return 0;
  fuzz::require(icon.width >= 1 && icon.width <= nuvik::preview::kRipWidth && icon.height >= 1 &&
                    icon.height <= nuvik::preview::kRipHeight,
                "an icon is at most a screen");
  fuzz::require(icon.pixels.size() ==
                    static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height),
                "one pixel a place");
  fuzz::require(
      std::all_of(icon.pixels.begin(), icon.pixels.end(), [](std::uint8_t p) { return p < 16; }),
      "every pixel is a palette index");
  static auto screen = std::make_unique<RipScreen>();
  screen->pixels.fill(0);
  const nuvik::preview::RipCanvas canvas{screen.get(), kClip};
  for (int mode = 0; mode <= static_cast<int>(RipImageMode::inverse); ++mode) {
    for (const nuvik::preview::RipPoint at : {nuvik::preview::RipPoint{90, 50}, {300, 200}}) {
      nuvik::preview::put_image(canvas, at, icon, static_cast<RipImageMode>(mode));
    }
  }
  for (int y = 0; y < nuvik::preview::kRipHeight; ++y) {
    for (int x = 0; x < nuvik::preview::kRipWidth; ++x) {
      fuzz::require(screen->at(x, y) < 16 && (screen->at(x, y) == 0 || inside(kClip, x, y)),
                    "an icon is put inside the clip only");
    }
  }
  // Through the renderer: the icon command in every mode, at the screen's edges, and icon
  // buttons with every effect, selected and not, beside a missing icon.
  class OneIcon final : public nuvik::preview::RipFiles {
   public:
    explicit OneIcon(const RipImage& image) : image_(image) {}
    const nuvik::preview::RipStrokeFont* stroke_font(int) override { return nullptr; }
    const RipImage* icon(std::string_view name) override {
      return name == "FUZZ.ICN" ? &image_ : nullptr;
    }

   private:
    const RipImage& image_;
  };
  OneIcon files(icon);
  const std::string rip =
      "!|*|1I0000000FUZZ|1I1010010FUZZ.ICN|1I2020020fuzz|1I3030030FUZZ|1I4040040FUZZ"
      "|1IHQ9O000FUZZ|1P0A0A00|1B00000200VK020F040F080700000E0C000000"
      "|1U0A5000000000FUZZ<>Label<>|1U5050000010FUZZ<>Selected<>|1U9090000000NONE<>x<>"
      "|1B0000040PUS030F040F080701000E0C000000|1UA0A0000010FUZZ<>Invertable<>\r\n";
  static auto first = std::make_unique<RipScreen>();
  static auto again = std::make_unique<RipScreen>();
  nuvik::preview::render_rip(rip, *first, nullptr, nuvik::preview::kRipMaxWork, &files);
  nuvik::preview::render_rip(rip, *again, nullptr, nuvik::preview::kRipMaxWork, &files);
  fuzz::require(first->pixels == again->pixels, "the same picture every time");
  fuzz::require(std::all_of(first->pixels.begin(), first->pixels.end(),
                            [](std::uint8_t p) { return p < 16; }),
                "every pixel is a palette index after the renderer");
  return 0;
}
