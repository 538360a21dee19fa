// NEON build of the block scanner's bitmap pass, for 64-bit ARM (a Raspberry Pi 3 or later):
// 16 bytes per compare, four of them per 64-bit word of each bitmap. Every 64-bit ARM processor
// has NEON, so nothing is asked at run time.
#include <arm_neon.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "analysis/block_bitmaps.h"

namespace nuvik::scan {
namespace {

// The bytes of one 64-byte word at offsets 0, 16, 32 and 48 from `at`.
struct Quad {
  uint8x16_t v[4];
};

inline Quad load_quad(const char* at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(at);
  return {{vld1q_u8(bytes), vld1q_u8(bytes + 16), vld1q_u8(bytes + 32), vld1q_u8(bytes + 48)}};
}

// NEON has no byte mask move: each compare result (0xFF or 0) keeps its byte's bit within its
// group of eight, and three rounds of pairwise adds gather the groups into the word's 64 bits,
// byte k of the word to bit k.
inline std::uint64_t mask_of(const uint8x16_t (&m)[4]) {
  static constexpr std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                             1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t bits = vld1q_u8(kBits);
  const uint8x16_t low = vpaddq_u8(vandq_u8(m[0], bits), vandq_u8(m[1], bits));
  const uint8x16_t high = vpaddq_u8(vandq_u8(m[2], bits), vandq_u8(m[3], bits));
  const uint8x16_t quads = vpaddq_u8(low, high);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quads, quads)), 0);
}

struct WordMasks {
  std::uint64_t line_ends;
  std::uint64_t candidates;
  bool trapped;
};

template <bool kFindLocal>
inline WordMasks scan_64(const char* at) {
  const Quad b0 = load_quad(at);
  const Quad b1 = load_quad(at + 1);
  const Quad b6 = load_quad(at + 6);
  const Quad b7 = load_quad(at + 7);
  uint8x16_t line_end[4];
  uint8x16_t candidates[4];
  uint8x16_t traps = vdupq_n_u8(0);
  for (int k = 0; k < 4; ++k) {
    line_end[k] = vceqq_u8(b0.v[k], vdupq_n_u8(kLf));
    // A CR counts only as the first byte of a CR LF (see the other passes), and BEL and Ctrl-Z
    // go to the exact reader.
    const uint8x16_t lone_cr =
        vbicq_u8(vceqq_u8(b0.v[k], vdupq_n_u8(kCr)), vceqq_u8(b1.v[k], vdupq_n_u8(kLf)));
    traps = vorrq_u8(traps, vorrq_u8(lone_cr, vorrq_u8(vceqq_u8(b0.v[k], vdupq_n_u8(kBel)),
                                                       vceqq_u8(b0.v[k], vdupq_n_u8(kEndOfFile)))));
    const uint8x16_t space_6 = vceqq_u8(b6.v[k], vdupq_n_u8(' '));
    const uint8x16_t caller = vandq_u8(space_6, vceqq_u8(b7.v[k], vdupq_n_u8('#')));
    const uint8x16_t called_at =
        vandq_u8(vandq_u8(vceqq_u8(b1.v[k], vdupq_n_u8('c')), vceqq_u8(b6.v[k], vdupq_n_u8('d'))),
                 vceqq_u8(b7.v[k], vdupq_n_u8(' ')));
    candidates[k] = vorrq_u8(caller, called_at);
    if constexpr (kFindLocal) {
      const uint8x16_t local = vandq_u8(vandq_u8(vceqq_u8(b1.v[k], vdupq_n_u8('L')), space_6),
                                        vceqq_u8(b7.v[k], vdupq_n_u8('L')));
      candidates[k] = vorrq_u8(candidates[k], local);
    }
  }
  return {mask_of(line_end), mask_of(candidates), vmaxvq_u8(traps) != 0};
}

template <bool kFindLocal>
bool build_bitmaps(const char* data, std::size_t first_word, std::size_t words, PassOutput& out) {
  std::size_t since_line_end = out.carry;
  std::uint64_t* line_end = out.line_ends + first_word;
  std::uint64_t* const line_ends_end = line_end + words;
  std::uint16_t* position = out.positions + out.found;
  auto base = static_cast<std::uint16_t>(first_word * kWordBytes);
  for (const char* at = data; line_end != line_ends_end; at += kWordBytes, ++line_end) {
    const WordMasks word = scan_64<kFindLocal>(at);
    if (word.trapped) return false;
    std::uint64_t ends = word.line_ends;
    // As in the other passes: only a piece that has run on through three words can reach 256
    // characters in this one.
    if (since_line_end >= kLongPieceCarry &&
        since_line_end + static_cast<std::size_t>(std::countr_zero(ends)) + 1 >= kPieceChars) {
      std::size_t carry = since_line_end;
      ends = add_piece_ends(at, ends, &carry);
      since_line_end = carry;
    } else if (ends != 0) {
      since_line_end = static_cast<std::size_t>(std::countl_zero(ends));
    } else {
      since_line_end += kWordBytes;
    }
    *line_end = ends;
    std::uint64_t bits = word.candidates;
    const auto in_word = static_cast<std::size_t>(std::popcount(bits));
    // Two written whatever the word holds, as in the other passes: the extra ones are
    // overwritten next.
    position[0] = static_cast<std::uint16_t>(base + std::countr_zero(bits));
    bits &= bits - 1;
    position[1] = static_cast<std::uint16_t>(base + std::countr_zero(bits));
    bits &= bits - 1;
    for (std::size_t k = kPositionSpill; k < in_word; ++k) {
      position[k] = static_cast<std::uint16_t>(base + std::countr_zero(bits));
      bits &= bits - 1;
    }
    position += in_word;
    base = static_cast<std::uint16_t>(base + kWordBytes);
  }
  out.carry = since_line_end;
  out.found = static_cast<std::size_t>(position - out.positions);
  return true;
}

}  // namespace

bool build_bitmaps_neon(const char* data, std::size_t first_word, std::size_t words,
                        bool find_local, PassOutput& out) {
  return find_local ? build_bitmaps<true>(data, first_word, words, out)
                    : build_bitmaps<false>(data, first_word, words, out);
}

}  // namespace nuvik::scan
