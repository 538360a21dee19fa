// Fixed-capacity byte strings: every text of a run lives in one of these, never on the heap.
// Bytes are code page 437 as read; a NUL byte is an ordinary byte here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace nuvik {

// Holds up to Capacity bytes. The extra byte keeps room for the terminator that the
// file formats were laid out around, so a buffer is exactly as large as the format says.
template <std::size_t Capacity>
struct FixedText {
  static constexpr std::size_t capacity = Capacity;
  std::array<char, Capacity + 1> bytes{};
  std::size_t length = 0;

  [[nodiscard]] std::string_view view() const { return {bytes.data(), length}; }
  [[nodiscard]] bool empty() const { return length == 0; }
  // Two texts are equal when their bytes are; what lies past the length does not count.
  [[nodiscard]] bool operator==(const FixedText& other) const { return view() == other.view(); }

  // Keeps the first Capacity bytes of text; the rest is dropped.
  void assign(std::string_view text) {
    length = std::min(text.size(), Capacity);
    std::copy_n(text.data(), length, bytes.data());
    bytes[length] = '\0';
  }
};

// A line piece as the text streams hand them out: at most 256 characters.
inline constexpr std::size_t kLinePieceChars = 256;
using LineText = FixedText<kLinePieceChars>;

}  // namespace nuvik
