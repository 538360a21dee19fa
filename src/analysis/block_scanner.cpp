// Block scanner of the callers log. One pass over a block marks its line ends and marker
// candidates and looks for anything the piece rules would read differently from plain lines;
// then only the lines around confirmed markers are looked at, through the same record rules as
// the exact reader. Lines without a marker change nothing, except a caller line's second line,
// which is applied (empty) wherever it has no marker.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/block_bitmaps.h"
#include "analysis/log_scan.h"
#include "analysis/packed_text.h"
#include "analysis/weekday.h"
#include "platform/cpu_features.h"

namespace nuvik::scan {
namespace {

using BuildBitmaps = bool (*)(const char*, std::size_t, std::size_t, bool, PassOutput&);

constexpr std::size_t kBlockWords = (kBlockBytes + kWordBytes - 1) / kWordBytes;
// The last words of a block are built from a zero-padded copy, so that the pass never reads
// past the block: at most two words remain once the reach no longer fits.
constexpr std::size_t kTailBytes = 3 * kWordBytes;
constexpr std::size_t kTailWords = 2;

BitmapPass g_pass = BitmapPass::best;

// The passes mark the ends of the pieces the text stream hands out: the same length.
static_assert(kPieceChars == kLinePieceChars);

}  // namespace

// The vector files are built for AVX2 with BMI1, BMI2, LZCNT and POPCNT, and for that and
// AVX-512 F and BW.
// Asked once: in a virtual machine the processor's answer can cost thousands of cycles.
bool vector_bitmaps_usable() {
  static const bool usable = platform::cpu_has_avx2_bmi_lzcnt_popcnt();
  return usable;
}
bool wide_vector_bitmaps_usable() {
  static const bool usable = platform::cpu_has_avx512bw();
  return usable;
}

namespace {

BuildBitmaps best_pass() {
#if defined(__x86_64__) || defined(__i386__)
  static const BuildBitmaps best = wide_vector_bitmaps_usable() ? build_bitmaps_avx512
                                   : vector_bitmaps_usable()    ? build_bitmaps_avx2
                                                                : build_bitmaps_portable;
  return best;
#elif defined(__aarch64__)
  return build_bitmaps_neon;  // every 64-bit ARM processor has NEON
#else
  return build_bitmaps_portable;
#endif
}

// The pass a block is built with: the one a test asks for, else the best this machine runs.
BuildBitmaps chosen_pass() {
  if (g_pass == BitmapPass::portable) return build_bitmaps_portable;
#if defined(__x86_64__) || defined(__i386__)
  if (g_pass == BitmapPass::avx2 && vector_bitmaps_usable()) return build_bitmaps_avx2;
#endif
  return best_pass();
}

// Portable pass: eight bytes at a time in a 64-bit integer (packed_text.h).

// The eight high bits gathered into bits 0 to 7, byte k to bit k.
std::uint64_t gather_8(std::uint64_t high_bits) {
  return ((high_bits >> 7) * 0x0102040810204080ull) >> 56;
}

}  // namespace

bool build_bitmaps_portable(const char* data, std::size_t first_word, std::size_t words,
                            bool find_local, PassOutput& out) {
  std::size_t since_line_end = out.carry;
  for (std::size_t word = 0; word < words; ++word) {
    std::uint64_t ends = 0;
    std::uint64_t marks = 0;
    std::uint64_t traps = 0;
    for (std::size_t group = 0; group < kWordBytes / 8; ++group) {
      const char* const at = data + word * kWordBytes + group * 8;
      const std::uint64_t b0 = load_8(at);
      const std::uint64_t b1 = load_8(at + 1);
      const std::uint64_t b6 = load_8(at + 6);
      const std::uint64_t b7 = load_8(at + 7);
      const std::uint64_t line_end = equal_bytes(b0, kLf);
      const std::uint64_t lone_cr = equal_bytes(b0, kCr) & ~equal_bytes(b1, kLf);
      const std::uint64_t space_6 = equal_bytes(b6, ' ');
      std::uint64_t found = (space_6 & equal_bytes(b7, '#')) |
                            (equal_bytes(b1, 'c') & equal_bytes(b6, 'd') & equal_bytes(b7, ' '));
      if (find_local) found |= equal_bytes(b1, 'L') & space_6 & equal_bytes(b7, 'L');
      const std::size_t shift = group * 8;
      ends |= gather_8(line_end) << shift;
      marks |= gather_8(found) << shift;
      traps |= lone_cr | equal_bytes(b0, kEndOfFile) | equal_bytes(b0, kBel);
    }
    if (traps != 0) return false;
    if (since_line_end >= kLongPieceCarry &&
        since_line_end + static_cast<std::size_t>(std::countr_zero(ends)) + 1 >= kPieceChars) {
      std::size_t carry = since_line_end;  // see the vector pass
      ends = add_piece_ends(data + word * kWordBytes, ends, &carry);
      since_line_end = carry;
    } else if (ends != 0) {
      since_line_end = static_cast<std::size_t>(std::countl_zero(ends));
    } else {
      since_line_end += kWordBytes;
    }
    out.line_ends[first_word + word] = ends;
    const auto base = static_cast<std::uint16_t>((first_word + word) * kWordBytes);
    for (; marks != 0; marks &= marks - 1) {
      out.positions[out.found++] = static_cast<std::uint16_t>(base + std::countr_zero(marks));
    }
  }
  out.carry = since_line_end;
  return true;
}

LastLineEnd last_line_end_portable(const char* data, std::size_t size) {
  bool cr_seen = false;
  std::size_t end = size;
  for (; end >= 8; end -= 8) {
    const std::uint64_t bytes = load_8(data + end - 8);
    if (equal_bytes(bytes, kLf) != 0) break;
    cr_seen = cr_seen || equal_bytes(bytes, kCr) != 0;
  }
  while (end > 0) {
    --end;
    if (data[end] == '\n') return {end, cr_seen};
    cr_seen = cr_seen || data[end] == '\r';
  }
  return {kNoLineEnd, cr_seen};
}

LastLineEnd last_line_end(const char* data, std::size_t size) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool vector = vector_bitmaps_usable();
  if (vector && g_pass != BitmapPass::portable) return last_line_end_avx2(data, size);
#endif
  return last_line_end_portable(data, size);
}

std::uint64_t add_piece_ends(const char* word, std::uint64_t ends, std::size_t* carry) {
  std::uint64_t out = ends;
  std::size_t piece = *carry;  // raw bytes of the running piece before `at`
  std::size_t at = 0;
  while (at < kWordBytes) {
    const std::uint64_t ahead = ends >> at;  // at < 64
    const std::size_t lf =
        ahead != 0 ? at + static_cast<std::size_t>(std::countr_zero(ahead)) : kWordBytes;
    if (lf < kWordBytes) {
      // The CR of a CR LF is dropped on reading and is no character of the piece. A piece of
      // 256 bytes that ended in a CR in the word before carries 256: its LF is this word's first.
      const bool cr = lf > at ? word[lf - 1] == '\r' : piece == kPieceChars;
      if (piece + (lf - at) - (cr ? 1 : 0) < kPieceChars) {
        at = lf + 1;  // the LF ends the piece
        piece = 0;
        continue;
      }
    } else {
      const std::size_t rest = kWordBytes - at;
      // A 256th byte that is a CR may yet be the CR of a CR LF: the next word decides.
      if (piece + rest < kPieceChars ||
          (piece + rest == kPieceChars && word[kWordBytes - 1] == '\r')) {
        piece += rest;
        break;
      }
    }
    if (piece >= kPieceChars) {
      // Only a trapped word (a lone CR) gets here; its bits are thrown away.
      piece = 0;
      continue;
    }
    // The piece reaches 256 characters before its line ends: the next one starts after them.
    const std::size_t next = at + (kPieceChars - piece);
    out |= std::uint64_t{1} << (next - 1);
    at = next;
    piece = 0;
  }
  *carry = piece;
  return out;
}

namespace {

constexpr ByteSplat splat_of(unsigned char byte) {
  ByteSplat splat{};
  for (unsigned char& b : splat.bytes) b = byte;
  return splat;
}

constexpr ByteSplat bell_or_end_of_file_table() {
  ByteSplat table{};
  for (std::size_t k = 0; k < sizeof table.bytes; ++k) {
    const std::size_t low = k % 16;
    table.bytes[k] = low == (kBel & 0x0F) ? kBel : low == (kEndOfFile & 0x0F) ? kEndOfFile : 0xFF;
  }
  return table;
}

}  // namespace

const ByteSplat kSplats[kSplatCount] = {
    splat_of(kLf), splat_of(kCr), splat_of(' '), splat_of('#'),
    splat_of('c'), splat_of('d'), splat_of('L'),
};
const ByteSplat kBellOrEndOfFile = bell_or_end_of_file_table();
static_assert((kBel & 0x0F) != (kEndOfFile & 0x0F) && kBel < 0x80 && kEndOfFile < 0x80);

void use_bitmap_pass(BitmapPass pass) { g_pass = pass; }

namespace {

enum class Marker { none, caller, called_at, local };

// A marker's first eight bytes as load_8 gives them.
constexpr std::uint64_t head_of(std::string_view marker) { return pack_8(marker); }

// The marker's last eight bytes, which overlap the head when it is shorter than 16.
constexpr std::uint64_t tail_of(std::string_view marker) {
  return pack_8(marker.substr(marker.size() - 8));
}

bool is_marker(const char* at, std::string_view marker, std::uint64_t head, std::uint64_t tail) {
  return load_8(at) == head && load_8(at + marker.size() - 8) == tail;
}

constexpr std::uint64_t kCallerHead = head_of(rules::kCallerMarker);
constexpr std::uint64_t kCalledHead = head_of(rules::kCalledAtMarker);
constexpr std::uint64_t kCalledTail = tail_of(rules::kCalledAtMarker);
constexpr std::uint64_t kUsingHead = head_of(rules::kUsingNodeMarker);
constexpr std::uint64_t kUsingTail = tail_of(rules::kUsingNodeMarker);
constexpr std::uint64_t kLocalHead = head_of(rules::kLocalMarker);
constexpr std::uint64_t kLocalTail = tail_of(rules::kLocalMarker);

// Where " using Node " stands in a logon line as the BBS writes it: after " called at ", the
// time, " on " and the date; and where it ends there.
constexpr std::size_t kUsingNodeOffset = rules::kDateOffset + kDateChars;
constexpr std::size_t kUsingNodeEnd = kUsingNodeOffset + rules::kUsingNodeMarker.size();

// The helpers of the walk are marked inline: they run once or twice per marker, and an
// optimizing build that is not told so may leave them as calls.

// Which marker, if any, starts at a candidate. The byte at offset 7 tells the candidates apart.
// The bytes read may run past the block into the reader's slack; a marker found there would
// have to hold the block's last line end, so none is.
[[gnu::always_inline]] inline Marker confirm(const char* at) {
  switch (at[7]) {
    case '#':
      return load_8(at) == kCallerHead ? Marker::caller : Marker::none;
    case ' ':
      return is_marker(at, rules::kCalledAtMarker, kCalledHead, kCalledTail) ? Marker::called_at
                                                                             : Marker::none;
    case 'L':
      return is_marker(at, rules::kLocalMarker, kLocalHead, kLocalTail) ? Marker::local
                                                                        : Marker::none;
    default:
      return Marker::none;
  }
}

// The 64 bits of the line-end bitmap from bit `from` on. The bitmap has a spare zero word at its
// end for the look one word ahead.
[[gnu::always_inline]] inline std::uint64_t ends_from(const std::uint64_t* ends, std::size_t from) {
  const std::size_t word = from / kWordBytes;
  const auto shift = static_cast<unsigned>(from % kWordBytes);
  return (ends[word] >> shift) | ((ends[word + 1] << 1) << (63 - shift));
}

// The first line end at or after `from`; the block ends with one, so there always is one.
[[gnu::always_inline]] inline std::size_t next_line_end(const std::uint64_t* ends,
                                                        std::size_t from) {
  // Most lines end within 64 bytes of a marker: look at the 64 bits from `from` on first.
  const std::uint64_t ahead = ends_from(ends, from);
  if (ahead != 0) return from + static_cast<std::size_t>(std::countr_zero(ahead));
  // Nothing in [from, from + 64): go on from the same bit of the next word.
  std::size_t word = from / kWordBytes;
  const auto shift = static_cast<unsigned>(from % kWordBytes);
  std::uint64_t bits = ends[++word] & (~std::uint64_t{0} << shift);
  while (bits == 0) bits = ends[++word];
  return word * kWordBytes + static_cast<std::size_t>(std::countr_zero(bits));
}

// Where the text of the piece that ends at `piece_end` stops: before its LF (and the CR of a
// CR LF), or after its last byte when it is the 256th character of a longer line.
[[gnu::always_inline]] inline std::size_t content_end_of(const char* data, std::size_t piece_end) {
  if (data[piece_end] != '\n') return piece_end + 1;
  return piece_end > 0 && data[piece_end - 1] == '\r' ? piece_end - 1 : piece_end;
}

// The length of the marker found by confirm.
inline std::size_t marker_size(Marker marker) {
  switch (marker) {
    case Marker::caller:
      return rules::kCallerMarker.size();
    case Marker::called_at:
      return rules::kCalledAtMarker.size();
    case Marker::local:
      return rules::kLocalMarker.size();
    case Marker::none:
      break;
  }
  return 0;
}

// The first byte of the line that holds byte `at`.
std::size_t line_start(const std::uint64_t* ends, std::size_t at) {
  std::size_t word = at / kWordBytes;
  std::uint64_t bits = ends[word] & ((std::uint64_t{1} << (at % kWordBytes)) - 1);
  while (bits == 0) {
    if (word == 0) return 0;
    bits = ends[--word];
  }
  return word * kWordBytes + static_cast<std::size_t>(63 - std::countl_zero(bits)) + 1;
}

// The number of spaces in [at, at + length), eight bytes at a time: the length a caller number
// shows, learnt without building it. Going back through a block's numbers, most that are longer
// than the cells filled so far show no more of them (their spaces drop out), and this sorts them
// out for a fraction of a build each.
std::size_t count_spaces(const char* at, std::size_t length) {
  std::size_t spaces = 0;
  for (std::size_t done = 0; done < length; done += 8) {
    std::uint64_t found = equal_bytes(load_8(at + done), ' ');
    if (length - done < 8) found &= (std::uint64_t{1} << (8 * (length - done))) - 1;
    // One bit per matching byte, summed by a multiply (a plain x86-64 has no popcount).
    spaces += static_cast<std::size_t>(((found >> 7) * kEveryByte) >> 56);
  }
  return spaces;
}

constexpr std::size_t kNowhere = std::string_view::npos;
// The most caller lines a block can hold: each has its marker and a line end.
constexpr std::size_t kMaxCallerLines = kBlockBytes / (rules::kCallerMarker.size() + 1) + 1;

// A caller number of the block: its bytes, at most rules::kCallerNumberChars of them.
struct CallerNumber {
  std::uint32_t begin;
  std::uint32_t end;
};

struct BlockStore {
  std::array<std::uint64_t, kBlockWords + 1> line_ends;
  // The candidates as byte positions: at most one a byte, and the spill of the last word.
  std::array<std::uint16_t, kBlockWords * kWordBytes + kPositionSpill> positions;
  std::array<CallerNumber, kMaxCallerLines> numbers;  // in the order of their lines
};

// The line-end bits from bit `from` on, at least kNearBits of them (bit 0 is `from`; the bits
// past those the load reached are zero), from one load at the byte that holds bit `from`: fewer
// instructions than the two-word shift of ends_from, for the short distances of a plain record.
// The bitmap's spare word keeps the load inside it.
constexpr std::size_t kNearBits = 57;
[[gnu::always_inline]] inline std::uint64_t near_ends(const std::uint64_t* ends, std::size_t from) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(ends) + from / 8, sizeof bits);
    return bits >> (from % 8);
  } else {
    return ends_from(ends, from);
  }
}

// Where the two lines of a plain record stand in the block.
struct PlainRecord {
  std::size_t caller;      // its caller marker
  std::size_t caller_end;  // the caller line's end
  std::size_t called;      // the logon line's " called at "
  std::size_t logon_end;
  bool local;         // the logon line holds " LOCAL LOG ON" (looked for only when it counts)
  std::size_t taken;  // candidates of the record: its two markers, and the local one
};

// Whether the candidates at `next` make the common record: a caller marker alone in its piece
// (next[0]), and the piece after it a logon line as the BBS writes it, " called at " its only
// candidate (next[1]), with the time and the date after it and " using Node " after them, all in
// one compare of those fixed parts. Both pieces end soon after their markers (in an LF, or as
// the 256th character of a longer line). Where local logons are left out, the logon piece may
// hold " LOCAL LOG ON" as its one more candidate. The text of the logon piece then reaches past
// " using Node ", and the record rules read no further of it (but for that marker).
[[gnu::always_inline]] inline bool plain_record_at(const char* data, const std::uint64_t* ends,
                                                   const std::uint16_t* next, PlainRecord& found) {
  // The first piece end in near_ends bits, or bit kNearBits - 1 when none comes before it: a bit
  // that is always read, so that the count needs no case for no bits at all.
  constexpr std::uint64_t kLastNear = std::uint64_t{1} << (kNearBits - 1);
  const auto first_end = [](std::uint64_t bits) {
    return static_cast<unsigned>(std::countr_zero(bits | kLastNear));
  };
  // The logon marker's first bytes, compared below, whose piece ends are looked at with the
  // caller marker's.
  constexpr std::size_t kCompared = 3;
  const std::size_t at = next[0];
  const std::size_t called = next[1];
  // One load of piece-end bits from the caller marker on: the caller piece ends after the caller
  // marker and before the logon marker, and the next piece end comes after the logon marker's
  // first bytes. The end of the candidates (kNoMoreCandidates, then 0, stand after the last one)
  // is too far apart.
  const std::size_t apart = called - at;
  if (apart + kCompared > kNearBits || load_8(data + at) != kCallerHead) return false;
  const std::uint64_t from_caller = near_ends(ends, at);
  const unsigned caller_end = first_end(from_caller);
  if (caller_end < rules::kCallerMarker.size() - 1 || caller_end >= apart ||
      first_end(from_caller & (from_caller - 1)) < apart + kCompared) {
    return false;
  }
  // No piece end among the logon line's fixed parts, one soon after them (within the bits read),
  // and no candidate before it.
  const std::uint64_t from_logon = near_ends(ends, called + kCompared);
  if (from_logon == 0) return false;
  // Known not to be zero: no case for that in the count.
  const std::size_t logon_end =
      called + kCompared +
      static_cast<unsigned>(std::countr_zero(from_logon | (std::uint64_t{1} << 63)));
  if (logon_end < called + kUsingNodeEnd) return false;
  bool local = false;
  std::size_t taken = 2;
  if (next[2] <= logon_end) {
    // A candidate in the logon piece: only " LOCAL LOG ON", whole in it, and then no other.
    const std::size_t mark = next[2];
    if (!is_marker(data + mark, rules::kLocalMarker, kLocalHead, kLocalTail) ||
        mark + rules::kLocalMarker.size() > content_end_of(data, logon_end) ||
        next[3] <= logon_end) {
      return false;
    }
    local = true;
    taken = 3;
  }
  const char* const logon = data + called;
  static_assert(kCompared <= rules::kCalledAtMarker.size() - 8);
  if (((load_8(logon) ^ kCalledHead) | (load_8(logon + 3) ^ kCalledTail) |
       (load_8(logon + kUsingNodeOffset) ^ kUsingHead) |
       (load_8(logon + kUsingNodeEnd - 8) ^ kUsingTail)) != 0) {
    return false;
  }
  found = {at, at + caller_end, called, logon_end, local, taken};
  return true;
}

// What a run of plain records carries from one to the next, and where it stopped.
struct PlainRun {
  const std::uint16_t* next;  // the first candidate that starts no plain record
  const char* date_at;        // the current date
  std::size_t date_length;
  int weekday;
  LastDate<int> last_weekday;
  std::size_t callers;  // caller numbers kept so far
};

// Plain records one after another from the candidate at `run.next`, which must not be in a
// second line, for a scan without a listener once the from date is known, through the record
// rules: their effects go to a few locals, and the loop holds little else. Not inlined, so that
// it has the registers to itself.
template <bool kShown>
[[gnu::noinline]] PlainRun plain_records(const char* data, const std::uint64_t* ends, PlainRun run,
                                         std::int32_t* counts, CallerNumber* numbers,
                                         bool exclude_local) {
  struct Effects {
    PlainRun& run;
    const char* data;
    std::int32_t* counts;
    CallerNumber* numbers;

    [[gnu::always_inline]] void caller_line(std::string_view number) {
      if constexpr (kShown) {
        numbers[run.callers++] = {static_cast<std::uint32_t>(number.data() - data),
                                  static_cast<std::uint32_t>(number.data() + number.size() - data)};
      }
    }
    [[gnu::always_inline]] void record_date(std::string_view date) {
      run.date_at = date.data();
      run.date_length = date.size();
      run.weekday = run.last_weekday.of(date, weekday_of_date);
    }
    [[gnu::always_inline]] void no_record_date() {}
    // The from date is known: it stays.
    [[gnu::always_inline]] void take_from_date() {}
    void end_without_second_line() {}
    [[gnu::always_inline]] void count(std::string_view) {
      ++counts[static_cast<std::size_t>(run.weekday)];
    }
  };
  Effects effects{run, data, counts, numbers};
  PlainRecord found;
  for (; plain_record_at(data, ends, run.next, found); run.next += found.taken) {
    rules::RecordState step;
    rules::PieceFacts caller;
    caller.caller = data + found.caller;
    // The number's end only matters where it is shown.
    caller.end = data + (kShown ? content_end_of(data, found.caller_end) : found.caller_end);
    rules::record_step(step, caller, exclude_local, effects);
    rules::PieceFacts logon;
    logon.called_at = data + found.called;
    logon.using_node = true;
    logon.local = found.local;
    logon.end = logon.called_at + kUsingNodeEnd;  // as far as the rules read (see above)
    rules::record_step(step, logon, exclude_local, effects);
  }
  return run;
}

// The markers of one line, as positions in the block.
struct Facts {
  std::size_t caller_at = kNowhere;
  std::size_t called_at = kNowhere;
  bool local = false;

  void add(Marker marker, std::size_t at) {
    if (marker == Marker::caller && caller_at == kNowhere) caller_at = at;
    if (marker == Marker::called_at && called_at == kNowhere) called_at = at;
    if (marker == Marker::local) local = true;
  }
};

// The record rules over one block: the markers of each piece go to the rules' step, and its
// effects are kept in locals (positions in the block) until the block is done. Built once for
// each choice of a listener and of caller numbers shown, so that a scan does no work a record
// for what nobody asked.
template <bool kListened, bool kShown>
struct BlockRun {
  ScanState& state;
  CallerTally& tally;
  BlockStore& store;
  const char* data;
  std::size_t size;  // of the block
  bool exclude_local;
  LogonListener* const listener;
  const bool hears_dates;
  rules::RecordState record;
  std::size_t second_start = 0;  // where the awaited second line starts
  std::size_t second_end = 0;    // and where it ends (kNowhere: in the next block)
  const char* date_at;           // the current date: tally.to_date until a line sets it
  std::size_t date_length;
  bool date_set = false;  // a line of this block set the date since tally.to_date was written
  int weekday;
  // By weekday, and last the logons before a segment knows its date (kUndated).
  std::array<std::int32_t, kWeekdays + 1> counts{};
  std::size_t callers = 0;  // entries in store.numbers

  BlockRun(ScanState& scan_state, BlockStore& block_store, const char* block_data,
           std::size_t block_size)
      : state(scan_state),
        tally(*scan_state.tally),
        store(block_store),
        data(block_data),
        size(block_size),
        exclude_local(scan_state.exclude_local),
        listener(scan_state.listener),
        hears_dates(scan_state.hears_dates),
        record(scan_state.record),
        date_at(scan_state.tally->to_date.bytes.data()),
        date_length(scan_state.tally->to_date.length),
        weekday(scan_state.to_weekday) {}

  [[gnu::always_inline]] void set_date(std::size_t at, std::size_t length) {
    date_at = data + at;
    date_length = length;
    date_set = true;
    weekday = state.last_weekday.of({date_at, length}, weekday_of_date);
  }

  [[gnu::always_inline]] void clear_date() {
    date_length = 0;
    date_set = true;
    weekday = state.empty_weekday;
  }

  void store_date() {
    if (!date_set) return;
    state.date_moved = true;
    tally.to_date.assign({date_at, date_length});
    date_at = tally.to_date.bytes.data();
    date_set = false;
  }

  void take_from_date() {
    if (tally.from_known) return;
    store_date();
    tally.from_date = tally.to_date;
    tally.from_known = true;
  }

  [[gnu::always_inline]] bool has_using_node(std::size_t called_at, std::size_t content_end) const {
    const std::size_t fixed = called_at + kUsingNodeOffset;
    if (fixed + rules::kUsingNodeMarker.size() <= content_end &&
        is_marker(data + fixed, rules::kUsingNodeMarker, kUsingHead, kUsingTail)) {
      return true;
    }
    const std::size_t begin = line_start(store.line_ends.data(), called_at);
    return std::string_view(data + begin, content_end - begin).find(rules::kUsingNodeMarker) !=
           std::string_view::npos;
  }

  std::uint32_t offset_of(const char* at) const { return static_cast<std::uint32_t>(at - data); }

  // The effects of one piece that ends at `line_end`, applied to the block's locals as the
  // rules tell them; the listener hears the same events as from the exact reader, in order.
  // `next_end` is where the line after it ends, when the reader knows that already.
  struct PieceEffects {
    BlockRun& run;
    std::size_t line_end;
    std::size_t next_end = kNowhere;

    [[gnu::always_inline]] void caller_line(std::string_view number) {
      if constexpr (kShown) {
        run.store.numbers[run.callers++] = {run.offset_of(number.data()),
                                            run.offset_of(number.data() + number.size())};
      }
      run.second_start = line_end + 1;
      // Known now, it spares looking the second line's end up again for its marker.
      if (next_end != kNowhere) {
        run.second_end = next_end;
      } else {
        run.second_end = run.second_start < run.size
                             ? next_line_end(run.store.line_ends.data(), run.second_start)
                             : kNowhere;
      }
    }
    [[gnu::always_inline]] void record_date(std::string_view date) {
      if (date.empty()) {
        run.clear_date();
      } else {
        run.set_date(run.offset_of(date.data()), date.size());
      }
      if constexpr (kListened) {
        if (run.hears_dates) run.listener->on_record_date({run.date_at, run.date_length});
      }
    }
    [[gnu::always_inline]] void no_record_date() { run.clear_date(); }
    [[gnu::always_inline]] void take_from_date() { run.take_from_date(); }
    // Only at the end of the log, which the exact reader sees.
    void end_without_second_line() {}
    [[gnu::always_inline]] void count(std::string_view logon) {
      ++run.counts[static_cast<std::size_t>(run.weekday)];
      if constexpr (kListened) run.tell_logon(logon);
    }
  };

  void tell_logon(std::string_view logon) const {
    // A listener hears each logon with its date: only the serial scan knows this one's.
    if (weekday == kUndated) {
      state.needs_serial = true;
      return;
    }
    const std::size_t begin = line_start(store.line_ends.data(), offset_of(logon.data()));
    const char* const end = logon.data() + logon.size();
    const std::string_view line(data + begin, static_cast<std::size_t>(end - (data + begin)));
    // The walk knows " using Node " is there, not always where it first stands: only a listener
    // asks that.
    listener->on_logon(LogonEvent{line,
                                  {date_at, date_length},
                                  weekday,
                                  static_cast<std::size_t>(logon.data() - line.data()),
                                  line.find(rules::kUsingNodeMarker)});
  }

  // A piece with at least one marker, ending at `line_end`, its text ending at `content_end`.
  [[gnu::always_inline]] void apply(const Facts& facts, std::size_t line_end,
                                    std::size_t content_end) {
    rules::PieceFacts piece;
    if (facts.caller_at != kNowhere) piece.caller = data + facts.caller_at;
    if (facts.called_at != kNowhere) {
      piece.called_at = data + facts.called_at;
      piece.using_node = has_using_node(facts.called_at, content_end);
    }
    piece.local = facts.local;
    piece.end = data + content_end;
    PieceEffects effects{*this, line_end};
    rules::record_step(record, piece, exclude_local, effects);
  }

  // A second line without any marker.
  void apply_bare_second_line() {
    PieceEffects effects{*this, 0};
    rules::record_step(record, rules::PieceFacts{}, exclude_local, effects);
  }

  // The common record, read without the general walk below (see plain_record_at): applies its
  // two lines exactly as the walk would, and returns how many candidates they took; or, when the
  // candidates at `next` are not that, applies nothing and returns 0.
  [[gnu::always_inline]] std::size_t apply_plain_record(const std::uint16_t* next) {
    PlainRecord found;
    if (!plain_record_at(data, store.line_ends.data(), next, found)) return 0;
    rules::PieceFacts caller;
    caller.caller = data + found.caller;
    caller.end = data + content_end_of(data, found.caller_end);
    PieceEffects caller_effects{*this, found.caller_end, found.logon_end};
    rules::record_step(record, caller, exclude_local, caller_effects);
    rules::PieceFacts logon;
    logon.called_at = data + found.called;
    logon.using_node = true;
    logon.local = found.local;
    logon.end = data + content_end_of(data, found.logon_end);
    PieceEffects logon_effects{*this, found.logon_end};
    rules::record_step(record, logon, exclude_local, logon_effects);
    return found.taken;
  }

  // Plain records from the candidate at `next` on (see plain_records); the first candidate that
  // starts none.
  [[gnu::always_inline]] const std::uint16_t* take_plain_records(const std::uint16_t* next) {
    const PlainRun done =
        plain_records<kShown>(data, store.line_ends.data(),
                              {next, date_at, date_length, weekday, state.last_weekday, callers},
                              counts.data(), store.numbers.data(), exclude_local);
    if (done.next != next) {
      date_at = done.date_at;
      date_length = done.date_length;
      date_set = true;
      weekday = done.weekday;
      state.last_weekday = done.last_weekday;
      callers = done.callers;
    }
    return done.next;
  }

  // Puts the block's caller numbers on the progress row as writing each in its turn would have
  // left it: every cell holds the byte of the latest number that reached it. Going back from
  // the last number, only a number longer than all later ones adds cells.
  void show_numbers() {
    if (callers == 0) return;
    std::size_t filled = 0;
    for (std::size_t k = callers; k-- > 0;) {
      const CallerNumber number = store.numbers[k];
      const std::size_t raw = number.end - number.begin;
      if (1 + raw <= filled) continue;
      const std::size_t length = 1 + raw - count_spaces(data + number.begin, raw);
      if (k == callers - 1) state.progress_last = length;
      if (length <= filled) continue;
      const ShownNumber shown = shown_number({data + number.begin, raw});
      std::memcpy(state.progress.data() + filled, shown.bytes.data() + filled, length - filled);
      filled = length;
      if (filled == kShownNumberChars) break;
    }
    state.progress_reach = std::max(state.progress_reach, filled);
  }

  void finish() {
    if constexpr (kShown) show_numbers();
    store_date();
    state.to_weekday = weekday;
    state.record = record;
    std::int32_t counted = 0;
    for (std::size_t day = 0; day < kWeekdays; ++day) {
      tally.counts[day] += counts[day];
      counted += counts[day];
    }
    state.undated_logons += counts[kWeekdays];
    tally.total += counted + counts[kWeekdays];
  }
};

// The candidates of a block in order.
// The list ends with kNoMoreCandidates, past every line end of the block: a candidate needs its
// marker's bytes after it, so none stands at the last position a block can have.
constexpr std::uint16_t kNoMoreCandidates = 0xFFFF;
static_assert(kBlockBytes - 1 <= kNoMoreCandidates);
struct CandidateCursor {
  const std::uint16_t* positions;
  std::size_t taken = 0;

  std::size_t next() { return positions[taken++]; }
};

// Applies the record rules to a block whose bitmaps are built, the candidates' list ended by
// kNoMoreCandidates.
template <bool kListened, bool kShown>
void walk_block(ScanState& state, BlockStore& store, const char* data, std::size_t size) {
  BlockRun<kListened, kShown> run(state, store, data, size);
  const std::uint64_t* const ends = store.line_ends.data();
  CandidateCursor cursor{store.positions.data()};
  // A caller line at the end of the block before: this block opens with its second line.
  if (run.record.expect_second_line) run.second_end = next_line_end(ends, 0);
  std::size_t at = cursor.next();
  while (at != kNoMoreCandidates) {
    const Marker marker = confirm(data + at);
    if (marker == Marker::none) {
      at = cursor.next();
      continue;
    }
    if (marker == Marker::caller && !run.record.expect_second_line) {
      const std::uint16_t* const here = cursor.positions + cursor.taken - 1;
      const std::uint16_t* after = here;
      bool lean = false;
      if constexpr (!kListened) lean = run.tally.from_known;
      if constexpr (!kListened) {
        if (lean) after = run.take_plain_records(here);
      }
      if (!lean) after = here + run.apply_plain_record(here);
      if (after != here) {
        cursor.taken = static_cast<std::size_t>(after - cursor.positions);
        at = cursor.next();
        continue;
      }
    }
    // A marker in a new line: is it in the awaited second line? (One at the very end of the
    // caller's own 256-character piece is not: it runs over that piece's end.)
    const bool in_second_line =
        run.record.expect_second_line && at >= run.second_start && at <= run.second_end;
    const std::size_t line_end = in_second_line ? run.second_end : next_line_end(ends, at);
    const std::size_t content_end = content_end_of(data, line_end);
    // A marker that runs over the end of a 256-character piece is in neither piece.
    if (at + marker_size(marker) > content_end) {
      at = cursor.next();
      continue;
    }
    if (run.record.expect_second_line && !in_second_line) {
      run.apply_bare_second_line();  // the second line holds no marker
    }
    Facts facts;
    facts.add(marker, at);
    // Any further markers of the same piece.
    for (at = cursor.next(); at < line_end; at = cursor.next()) {
      const Marker more = confirm(data + at);
      if (at + marker_size(more) <= content_end) facts.add(more, at);
    }
    run.apply(facts, line_end, content_end);
  }
  // A second line in this block without a marker; one that starts the next block waits.
  if (run.record.expect_second_line && run.second_start < size) run.apply_bare_second_line();
  run.finish();
}

}  // namespace

bool scan_block_fast(ScanState& state, std::span<const char> block) {
  const std::size_t size = block.size();
  if (size == 0 || size > kBlockBytes) return false;
  // Near the counts' limit the exact reader counts line by line and stops at the limit.
  if (state.tally->total > INT32_MAX - static_cast<std::int32_t>(kBlockBytes)) return false;
  // One store a thread: segments of a log are scanned on several at once.
  thread_local BlockStore store;
  const char* const data = block.data();
  const BuildBitmaps build = chosen_pass();
  const bool find_local = state.exclude_local;

  // Whole words whose reads stay inside the block, then the rest from a zero-padded copy.
  const std::size_t inner_words = size >= kBitmapReach ? (size - kBitmapReach) / kWordBytes : 0;
  PassOutput pass;  // a block starts a piece: nothing carries into it
  pass.line_ends = store.line_ends.data();
  pass.positions = store.positions.data();
  if (!build(data, 0, inner_words, find_local, pass)) return false;
  const std::size_t tail_at = inner_words * kWordBytes;
  std::array<char, kTailBytes> tail{};
  std::memcpy(tail.data(), data + tail_at, size - tail_at);
  const std::size_t tail_words = (size - tail_at + kWordBytes - 1) / kWordBytes;
  static_assert(kTailWords * kWordBytes + kBitmapReach <= kTailBytes);
  if (!build(tail.data(), inner_words, tail_words, find_local, pass)) return false;
  // The block must end where a piece does, or its last line would be read as a whole piece: then
  // only the zero padding after it runs on as a piece (too short to hold a piece end).
  if (pass.carry != tail_words * kWordBytes - (size - tail_at)) return false;
  const std::size_t words = inner_words + tail_words;
  store.line_ends[words] = 0;

  store.positions[pass.found] = kNoMoreCandidates;
  // Read after the end as the candidate after it, by plain_record_at: one that no record fits.
  store.positions[pass.found + 1] = 0;
  if (state.listener != nullptr) {
    if (state.numbers_shown) {
      walk_block<true, true>(state, store, data, size);
    } else {
      walk_block<true, false>(state, store, data, size);
    }
  } else if (state.numbers_shown) {
    walk_block<false, true>(state, store, data, size);
  } else {
    walk_block<false, false>(state, store, data, size);
  }
  return true;
}

}  // namespace nuvik::scan
