// Inside the block scanner: the bitmap pass over raw log bytes (line ends, marker candidates,
// traps), in three vector builds (AVX2 and AVX-512 on x86-64, NEON on 64-bit ARM) and a portable
// build that give the same bits.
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
// A piece can reach 256 characters in a word only when at least this many of its bytes carry
// into the word: the piece takes at most 64 more there (its LF included), 64 being also the
// trailing zero count of a word without an LF.
inline constexpr std::size_t kLongPieceCarry = kPieceChars - kWordBytes - 1;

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

// The candidates of a word are written this many at a time, without a branch on how many the
// word holds (a walk bit by bit mispredicts at nearly every word): the positions array needs
// this much room past its last candidate.
inline constexpr std::size_t kPositionSpill = 2;

// What the pass fills for a block, over one or more calls.
struct PassOutput {
  std::uint64_t* line_ends = nullptr;  // a word of bits per word of the block
  std::uint16_t* positions = nullptr;  // the candidates' positions in the block, in order
  std::size_t found = 0;               // positions written so far
  // The bytes of the piece that runs on past the last word passed (0 at a piece boundary).
  std::size_t carry = 0;
};

// For `words` words of `data` (which must have words * kWordBytes + kBitmapReach readable
// bytes), the words `first_word` on of the block: sets their line_ends and appends their
// candidates' positions. A bit of line_ends is the last byte of a piece: an LF, or the 256th
// character of a longer line. Returns false at the first trap: a CR not followed by LF, a
// Ctrl-Z or a BEL; the output is then incomplete.
bool build_bitmaps_avx2(const char* data, std::size_t first_word, std::size_t words,
                        bool find_local, PassOutput& out);
bool build_bitmaps_avx512(const char* data, std::size_t first_word, std::size_t words,
                          bool find_local, PassOutput& out);
bool build_bitmaps_neon(const char* data, std::size_t first_word, std::size_t words,
                        bool find_local, PassOutput& out);
bool build_bitmaps_portable(const char* data, std::size_t first_word, std::size_t words,
                            bool find_local, PassOutput& out);

// The piece ends of one word when the piece that runs into it may reach 256 characters inside
// it: `word` is the word's bytes (with the reach readable after them), `ends` its LF bits and
// `carry` the bytes of the running piece before it. Returns the LF bits with the ends of long
// pieces added and updates `carry`. Exact only for a word without traps (the passes discard a
// trapped word anyway). Plain scalar code, shared by both passes.
std::uint64_t add_piece_ends(const char* word, std::uint64_t ends, std::size_t* carry);

// The last line end of `size` bytes, found backwards from their end (the segmented scan looks for
// the start of the line that a cut falls in), and whether a CR stands after it: after the last LF,
// or anywhere when there is none (`at` is then kNoLineEnd).
inline constexpr std::size_t kNoLineEnd = SIZE_MAX;
struct LastLineEnd {
  std::size_t at = kNoLineEnd;
  bool cr_after = false;
};
LastLineEnd last_line_end_avx2(const char* data, std::size_t size);
LastLineEnd last_line_end_portable(const char* data, std::size_t size);
// The vector search where the machine runs it, else the portable one.
LastLineEnd last_line_end(const char* data, std::size_t size);

// The bytes the vector pass compares with, each repeated across 32 bytes. Defined in the
// portable file: the vector file cannot see their values, so the compiler keeps them in
// registers or reads them as memory operands instead of building each afresh at every use.
struct alignas(32) ByteSplat {
  unsigned char bytes[32];
};
enum SplatIndex : std::size_t {
  kSplatLf,
  kSplatCr,
  kSplatSpace,
  kSplatHash,
  kSplatLowerC,
  kSplatLowerD,
  kSplatUpperL,
  kSplatCount,
};
extern const ByteSplat kSplats[kSplatCount];
// A table for a lookup of each byte by its low four bits, in both 16-byte halves: BEL at 7,
// Ctrl-Z at 10, and elsewhere 0xFF, which no byte below 0x80 equals. A byte equals what it looks
// up exactly when it is a BEL or a Ctrl-Z.
extern const ByteSplat kBellOrEndOfFile;

// Whether this machine runs build_bitmaps_avx2 (AVX2, BMI1, BMI2, LZCNT and POPCNT), and
// build_bitmaps_avx512 (all those, and AVX-512 F and BW).
bool vector_bitmaps_usable();
bool wide_vector_bitmaps_usable();

}  // namespace nuvik::scan
