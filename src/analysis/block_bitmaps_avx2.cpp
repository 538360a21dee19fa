// AVX2 build of the block scanner's bitmap pass: 32 bytes per compare, one 64-bit word of each
// bitmap per 64 bytes. Compiled with AVX2 and picked at run time, so this file holds only
// intrinsics and plain loops: no shared inline or template code that the linker could merge into
// code that runs on machines without AVX2.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "analysis/block_bitmaps.h"

namespace nuvik::scan {
namespace {

struct HalfMasks {
  std::uint32_t line_ends;
  std::uint32_t candidates;
  __m256i traps;  // tested once for both halves
};

__m256i splat(SplatIndex index) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kSplats[index].bytes));
}

__m256i load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

std::uint32_t mask_of(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// Inline: it runs twice per word, and a call per half costs more than the work in it.
template <bool kFindLocal>
inline HalfMasks scan_32(const char* at) {
  const __m256i b0 = load(at);
  const __m256i b1 = load(at + 1);
  const __m256i b6 = load(at + 6);
  const __m256i b7 = load(at + 7);

  const __m256i line_end = _mm256_cmpeq_epi8(b0, splat(kSplatLf));
  // A CR counts only as the first byte of a CR LF; any other CR is dropped by the piece reader
  // in a way the block scanner does not reproduce.
  const __m256i lone_cr = _mm256_andnot_si256(_mm256_cmpeq_epi8(b1, splat(kSplatLf)),
                                              _mm256_cmpeq_epi8(b0, splat(kSplatCr)));
  // BEL and Ctrl-Z in one compare: each byte looks its low four bits up in a table that holds
  // them at 7 and 10 (a byte with its top bit set looks up 0).
  const __m256i bell_or_end = _mm256_cmpeq_epi8(
      _mm256_shuffle_epi8(
          _mm256_load_si256(reinterpret_cast<const __m256i*>(kBellOrEndOfFile.bytes)), b0),
      b0);
  const __m256i traps = _mm256_or_si256(lone_cr, bell_or_end);

  const __m256i space_6 = _mm256_cmpeq_epi8(b6, splat(kSplatSpace));
  const __m256i caller = _mm256_and_si256(space_6, _mm256_cmpeq_epi8(b7, splat(kSplatHash)));
  const __m256i called_at =
      _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b1, splat(kSplatLowerC)),
                                        _mm256_cmpeq_epi8(b6, splat(kSplatLowerD))),
                       _mm256_cmpeq_epi8(b7, splat(kSplatSpace)));
  __m256i candidates = _mm256_or_si256(caller, called_at);
  if constexpr (kFindLocal) {
    const __m256i local =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b1, splat(kSplatUpperL)), space_6),
                         _mm256_cmpeq_epi8(b7, splat(kSplatUpperL)));
    candidates = _mm256_or_si256(candidates, local);
  }
  return {mask_of(line_end), mask_of(candidates), traps};
}

// One loop for each choice of local logons, so that the choice is not asked 64 bytes at a time.
// A template of this file alone (internal linkage): no copy of it can be merged into code built
// for other processors.
template <bool kFindLocal>
bool build_bitmaps(const char* data, std::size_t first_word, std::size_t words, PassOutput& out) {
  std::size_t since_line_end = out.carry;
  // Pointers that move on a word at a time, and the word's first position, kept as they go: the
  // loop then has registers for all it holds (and no stores through the output record, which
  // they could alias).
  std::uint64_t* line_end = out.line_ends + first_word;
  std::uint64_t* const line_ends_end = line_end + words;
  std::uint16_t* position = out.positions + out.found;
  auto base = static_cast<std::uint16_t>(first_word * kWordBytes);
  for (const char* at = data; line_end != line_ends_end; at += kWordBytes, ++line_end) {
    const HalfMasks low = scan_32<kFindLocal>(at);
    const HalfMasks high = scan_32<kFindLocal>(at + 32);
    std::uint64_t ends = low.line_ends | (std::uint64_t{high.line_ends} << 32);
    const __m256i traps = _mm256_or_si256(low.traps, high.traps);
    if (_mm256_testz_si256(traps, traps) == 0) return false;
    // The piece that runs into the word ends at its first LF, or earlier once it has 256
    // characters: only then is the slow count needed, and only a piece that has run on through
    // three words can get there.
    if (since_line_end >= kLongPieceCarry &&
        since_line_end + static_cast<std::size_t>(_tzcnt_u64(ends)) + 1 >= kPieceChars) {
      // Through a copy: the count itself, its address never taken, stays in a register.
      std::size_t carry = since_line_end;
      ends = add_piece_ends(at, ends, &carry);
      since_line_end = carry;
    } else if (ends != 0) {
      // Lines inside the word are shorter than a word; only the bytes after the last end carry.
      since_line_end = static_cast<std::size_t>(_lzcnt_u64(ends));
    } else {
      since_line_end += kWordBytes;
    }
    *line_end = ends;
    std::uint64_t bits = low.candidates | (std::uint64_t{high.candidates} << 32);
    const auto in_word = static_cast<std::size_t>(_mm_popcnt_u64(bits));
    // Written whether the word has that many or not: the extra entries are overwritten next.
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

LastLineEnd last_line_end_avx2(const char* data, std::size_t size) {
  const __m256i lf = splat(kSplatLf);
  const __m256i cr = splat(kSplatCr);
  __m256i crs = _mm256_setzero_si256();
  std::size_t end = size;
  // 64 bytes a step, the CRs gathered in a vector until the step that holds an LF.
  for (; end >= 2 * 32; end -= 2 * 32) {
    const __m256i low = load(data + end - 2 * 32);
    const __m256i high = load(data + end - 32);
    const __m256i lfs = _mm256_or_si256(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf));
    if (_mm256_testz_si256(lfs, lfs) == 0) break;
    crs = _mm256_or_si256(crs,
                          _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)));
  }
  bool cr_seen = _mm256_testz_si256(crs, crs) == 0;
  // The step with the LF, or the bytes before the first whole step, one by one.
  while (end > 0) {
    --end;
    if (data[end] == '\n') return {end, cr_seen};
    cr_seen = cr_seen || data[end] == '\r';
  }
  return {kNoLineEnd, cr_seen};
}

bool build_bitmaps_avx2(const char* data, std::size_t first_word, std::size_t words,
                        bool find_local, PassOutput& out) {
  return find_local ? build_bitmaps<true>(data, first_word, words, out)
                    : build_bitmaps<false>(data, first_word, words, out);
}

}  // namespace nuvik::scan
