// Inside the block scanner: the bitmap pass over raw log bytes (line ends, marker candidates,
// traps), in a vector build and a portable build that give the same bits.
// Declarations and constants only: the vector file includes this, so nothing here may be code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nuvik::scan {

// One bitmap word covers this many bytes; bit j of word i is byte 64 * i + j.
inline constexpr std::size_t kWordBytes = 64;
// The pass reads this many bytes past the last word it is given (the farthest candidate byte).
inline constexpr std::size_t kBitmapReach = 7;
// A piece holds at most 256 characters, line end included: a longer line is read as pieces of
// 256 characters (a CR before the LF is dropped and does not count). The passes mark where each
// such piece ends as if a line ended there, so a line of any length is read in one pass.
inline constexpr std::size_t kPieceChars = 256;

// Marker candidates, found from three bytes at fixed offsets from the candidate's first byte:
//   "CALLER #"       ' ' at 6, '#' at 7
//   " called at "    'c' at 1, 'd' at 6, ' ' at 7
//   " LOCAL LOG ON"  'L' at 1, ' ' at 6, 'L' at 7   (only when local logons are looked for)
// Every marker start is a candidate; a candidate is a marker only once its bytes are compared.
// " using Node " has no candidate: the scanner looks for it only in lines with " called at ".
inline constexpr unsigned char kLf = '\n';
inline constexpr unsigned char kCr = '\r';
inline constexpr unsigned char kEndOfFile = 0x1a;  // Ctrl-Z
// A BEL in a caller number rings the bell and takes no cell on the console; blocks with one
// go to the exact reader, which shows every number in its turn.
inline constexpr unsigned char kBel = 0x07;

// For `words` words of `data` (which must have words * kWordBytes + kBitmapReach readable
// bytes), fills line_ends[0, words) and candidates[0, words). A bit of line_ends is the last
// byte of a piece: an LF, or the 256th character of a longer line. `carry` is the number of
// bytes of the piece that runs into `data` (0 at a piece boundary), updated for the next call.
// Returns false at the first trap: a CR not followed by LF, a Ctrl-Z or a BEL; the bitmaps are
// then incomplete.
bool build_bitmaps_avx2(const char* data, std::size_t words, bool find_local,
                        std::uint64_t* line_ends, std::uint64_t* candidates, std::size_t* carry);
bool build_bitmaps_portable(const char* data, std::size_t words, bool find_local,
                            std::uint64_t* line_ends, std::uint64_t* candidates,
                            std::size_t* carry);

// The piece ends of one word when the piece that runs into it may reach 256 characters inside
// it: `word` is the word's bytes (with the reach readable after them), `ends` its LF bits and
// `carry` the bytes of the running piece before it. Returns the LF bits with the ends of long
// pieces added and updates `carry`. Exact only for a word without traps (the passes discard a
// trapped word anyway). Plain scalar code, shared by both passes.
std::uint64_t add_piece_ends(const char* word, std::uint64_t ends, std::size_t* carry);

// The set bits of `count` candidate words as byte positions, in order, into `out`, which must
// have room for every set bit and kFlattenSpill more; returns how many there are. The bits are
// taken a few at a time without a branch on how many a word holds, which a walk bit by bit
// mispredicts at nearly every word.
inline constexpr std::size_t kFlattenSpill = 4;
std::size_t flatten_candidates_avx2(const std::uint64_t* words, std::size_t count,
                                    std::uint16_t* out);
std::size_t flatten_candidates_portable(const std::uint64_t* words, std::size_t count,
                                        std::uint16_t* out);

// Whether this machine runs build_bitmaps_avx2 (AVX2, BMI1, BMI2, LZCNT and POPCNT).
bool vector_bitmaps_usable();

}  // namespace nuvik::scan
