// AVX-512 build of the block scanner's bitmap pass: 64 bytes per compare, each compare straight
// into the 64-bit mask of its word, and a marker's three bytes tested by chained masked compares.
// The same bits as the AVX2 and portable passes. Compiled with AVX-512 (F and BW) and picked at
// run time, so this file, like the AVX2 one, holds only intrinsics and plain loops: no shared
// inline or template code that the linker could merge into code for other processors.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "analysis/block_bitmaps.h"

namespace nuvik::scan {
namespace {

// A 32-byte constant in both halves. (The zero-masked broadcast: the plain one starts from an
// undefined register, which the compiler warns of.)
__m512i both_halves(const ByteSplat& bytes) {
  return _mm512_maskz_broadcast_i64x4(
      0xFF, _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes.bytes)));
}

__m512i splat(SplatIndex index) { return both_halves(kSplats[index]); }

__m512i load(const char* at) { return _mm512_loadu_si512(at); }

// One loop for each choice of local logons, so that the choice is not asked 64 bytes at a time.
template <bool kFindLocal>
bool build_bitmaps(const char* data, std::size_t first_word, std::size_t words, PassOutput& out) {
  const __m512i lf = splat(kSplatLf);
  const __m512i cr = splat(kSplatCr);
  const __m512i space = splat(kSplatSpace);
  const __m512i hash = splat(kSplatHash);
  const __m512i lower_c = splat(kSplatLowerC);
  const __m512i lower_d = splat(kSplatLowerD);
  const __m512i upper_l = splat(kSplatUpperL);
  // BEL and Ctrl-Z in one compare: each byte looks its low four bits up in a table that holds
  // them at 7 and 10, in every 16-byte lane (a byte with its top bit set looks up 0).
  const __m512i bell_or_end_table = both_halves(kBellOrEndOfFile);
  std::size_t since_line_end = out.carry;
  // Pointers that move on a word at a time, and the word's first position, kept as they go: the
  // loop then has registers for all it holds.
  std::uint64_t* line_end = out.line_ends + first_word;
  std::uint64_t* const line_ends_end = line_end + words;
  std::uint16_t* position = out.positions + out.found;
  auto base = static_cast<std::uint16_t>(first_word * kWordBytes);
  for (const char* at = data; line_end != line_ends_end; at += kWordBytes, ++line_end) {
    const __m512i b0 = load(at);
    const __m512i b1 = load(at + 1);
    const __m512i b6 = load(at + 6);
    const __m512i b7 = load(at + 7);
    std::uint64_t ends = _mm512_cmpeq_epi8_mask(b0, lf);
    // A CR counts only as the first byte of a CR LF; any other CR is dropped by the piece reader
    // in a way the block scanner does not reproduce.
    const __mmask64 crs = _mm512_cmpeq_epi8_mask(b0, cr);
    const __mmask64 lone_crs = _kxor_mask64(crs, _mm512_mask_cmpeq_epi8_mask(crs, b1, lf));
    const __mmask64 bells_or_ends =
        _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(bell_or_end_table, b0), b0);
    if (_kortestz_mask64_u8(lone_crs, bells_or_ends) == 0) return false;
    const __mmask64 space_6 = _mm512_cmpeq_epi8_mask(b6, space);
    const __mmask64 caller = _mm512_mask_cmpeq_epi8_mask(space_6, b7, hash);
    const __mmask64 called_at = _mm512_mask_cmpeq_epi8_mask(
        _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(b1, lower_c), b6, lower_d), b7, space);
    __mmask64 marks = _kor_mask64(caller, called_at);
    if constexpr (kFindLocal) {
      marks =
          _kor_mask64(marks, _mm512_mask_cmpeq_epi8_mask(
                                 _mm512_mask_cmpeq_epi8_mask(space_6, b1, upper_l), b7, upper_l));
    }
    // The piece that runs into the word: as in the AVX2 pass.
    if (since_line_end >= kLongPieceCarry &&
        since_line_end + static_cast<std::size_t>(_tzcnt_u64(ends)) + 1 >= kPieceChars) {
      std::size_t carry = since_line_end;
      ends = add_piece_ends(at, ends, &carry);
      since_line_end = carry;
    } else if (ends != 0) {
      since_line_end = static_cast<std::size_t>(_lzcnt_u64(ends));
    } else {
      since_line_end += kWordBytes;
    }
    *line_end = ends;
    std::uint64_t bits = _cvtmask64_u64(marks);
    const auto in_word = static_cast<std::size_t>(_mm_popcnt_u64(bits));
    // Written whether the word has that many or not: the extra entries are overwritten next.
    // (Compressing a vector of positions instead was slower on the machine measured.)
    position[0] = static_cast<std::uint16_t>(base + _tzcnt_u64(bits));
    bits = _blsr_u64(bits);
    position[1] = static_cast<std::uint16_t>(base + _tzcnt_u64(bits));
    bits = _blsr_u64(bits);
    for (std::size_t k = kPositionSpill; k < in_word; ++k) {
      position[k] = static_cast<std::uint16_t>(base + _tzcnt_u64(bits));
      bits = _blsr_u64(bits);
    }
    position += in_word;
    base = static_cast<std::uint16_t>(base + kWordBytes);
  }
  const std::size_t found = static_cast<std::size_t>(position - out.positions);
  out.carry = since_line_end;
  out.found = found;
  return true;
}

}  // namespace

bool build_bitmaps_avx512(const char* data, std::size_t first_word, std::size_t words,
                          bool find_local, PassOutput& out) {
  return find_local ? build_bitmaps<true>(data, first_word, words, out)
                    : build_bitmaps<false>(data, first_word, words, out);
}

}  // namespace nuvik::scan
