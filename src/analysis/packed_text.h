// Eight bytes at a time: a text of up to eight bytes as one 64-bit integer (a date, the head of a
// marker), the byte tests over such words, and the memo of the last date text looked up, which
// compares dates in that form. Shared by the scanner, the date window and nuvik-stats. No I/O.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/caller_tally.h"

namespace nuvik {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The eight bytes at `at`, byte k in bits 8k to 8k + 7 whatever the machine's byte order.
[[gnu::always_inline]] inline std::uint64_t load_8(const char* at) {
  std::uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, at, sizeof value);
  } else {
    for (int k = 7; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(at[k]);
  }
  return value;
}

// The first `length` (at most eight) bytes at `at` in the same form, the bytes above them zero;
// no byte after them is read.
[[gnu::always_inline]] inline std::uint64_t load_up_to_8(const char* at, std::size_t length) {
  if (length == sizeof(std::uint64_t)) return load_8(at);
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < length; ++k) {
    value |= std::uint64_t{static_cast<unsigned char>(at[k])} << (8 * k);
  }
  return value;
}

// A text's first eight bytes as load_8 gives them, for constants.
constexpr std::uint64_t pack_8(std::string_view text) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < sizeof value; ++k) {
    value |= std::uint64_t{static_cast<unsigned char>(text[k])} << (8 * k);
  }
  return value;
}

// The high bit of every byte of `bytes` that equals `byte`, exactly (no false hits from borrows).
[[gnu::always_inline]] inline std::uint64_t equal_bytes(std::uint64_t bytes, unsigned char byte) {
  const std::uint64_t zero_where_equal = bytes ^ (kEveryByte * byte);
  return ~(((zero_where_equal & ~kHighBits) + ~kHighBits) | zero_where_equal) & kHighBits;
}

// A date text of at most kDateChars bytes as one integer: two dates are the same text exactly
// when their packed forms are equal.
struct PackedDate {
  std::uint64_t bits = 0;
  std::size_t length = 0;
  bool operator==(const PackedDate&) const = default;
};
static_assert(kDateChars == sizeof(std::uint64_t));

[[gnu::always_inline]] inline PackedDate pack_date(std::string_view date) {
  return {load_up_to_8(date.data(), date.size()), date.size()};
}

// The last date text looked up and what it gave: records mostly repeat the date before, so a
// lookup by date (a weekday, a day number) is worked out once a run of equal dates.
template <typename Value>
struct LastDate {
  PackedDate date{0, kDateChars + 1};  // no date yet: no text packs to this
  Value value{};

  // What `lookup(text)` gives, asked only when `text` is not the last text looked up. A text
  // longer than a date is looked up every time.
  template <typename Lookup>
  [[gnu::always_inline]] const Value& of(std::string_view text, Lookup&& lookup) {
    if (text.size() > kDateChars) {
      date = PackedDate{0, kDateChars + 1};
      value = lookup(text);
      return value;
    }
    const PackedDate packed = pack_date(text);
    if (packed != date) {
      date = packed;
      value = lookup(text);
    }
    return value;
  }
};

}  // namespace nuvik
