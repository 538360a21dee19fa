// Any bytes render: every pixel a palette index, the palette made of EGA levels, the skipped
// commands listed once each within their limit, and the same picture every time. The
// sanitizers catch any write outside the screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "preview/rip_render.h"

namespace {

bool is_ega_level(std::uint8_t v) { return v == 0 || v == 85 || v == 170 || v == 255; }

// The bits above the 16 palette indices that any pixel has set, eight pixels a step (a loop
// over single pixels would be most of the fuzzer's time).
template <typename Pixels>
std::uint64_t high_bits(const Pixels& pixels) {
  static_assert(sizeof(pixels) % sizeof(std::uint64_t) == 0);
  std::uint64_t seen = 0;
  for (std::size_t at = 0; at < sizeof(pixels); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, pixels.data() + at, sizeof(word));
    seen |= word;
  }
  return seen & 0xF0F0F0F0F0F0F0F0ULL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view rip(reinterpret_cast<const char*>(data), size);
  static auto first = std::make_unique<nuvik::preview::RipScreen>();
  static auto again = std::make_unique<nuvik::preview::RipScreen>();
  nuvik::preview::RipReport report;
  nuvik::preview::render_rip(rip, *first, &report);
  fuzz::require(high_bits(first->pixels) == 0, "every pixel is a palette index");
  fuzz::require(std::all_of(first->palette.begin(), first->palette.end(),
                            [](const nuvik::preview::Rgb& c) {
                              return is_ega_level(c.r) && is_ega_level(c.g) && is_ega_level(c.b);
                            }),
                "the palette holds EGA colors only");
  auto& listed = report.skipped_commands;
  fuzz::require(listed.size() <= nuvik::preview::kRipMaxSkippedListed,
                "skipped commands within their limit");
  for (std::size_t i = 0; i < listed.size(); ++i) {
    fuzz::require(std::find(listed.begin() + static_cast<std::ptrdiff_t>(i) + 1, listed.end(),
                            listed[i]) == listed.end(),
                  "each skipped command listed once");
    fuzz::require(std::all_of(listed[i].begin(), listed[i].end(),
                              [](char c) { return c >= ' ' && c < 0x7F; }),
                  "skipped commands printable");
  }
  // Small inputs twice: nothing of one render leaks into the next.
  if (size < 4096) {
    nuvik::preview::render_rip(rip, *again, nullptr);
    fuzz::require(first->pixels == again->pixels && first->palette == again->palette,
                  "the same picture every time");
  }
  return 0;
}
