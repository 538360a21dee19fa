// DOS text streams over an open file: reading drops every CR, ends at a Ctrl-Z and hands out
// line pieces of at most 256 characters; writing turns each line end into CR LF.
// Both directions are buffered in large blocks. No stream ever prints or exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

namespace nuvik::platform {

inline constexpr char kCtrlZ = '\x1a';
// Bytes past the end of the buffered data that stay readable, so a block scanner may load a
// few bytes beyond its block without a bounds check. Their content is unspecified.
inline constexpr std::size_t kReadSlack = 64;

enum class ReadStatus { ok, end, error };

// Reading side. `buffer` is storage owned by the caller; its last kReadSlack bytes are the slack.
struct TextReader {
  int fd = -1;               // -1 for an in-memory text
  std::span<char> buffer{};  // fd mode only
  // From the file so far: where the buffered data ends in it. A text in memory is all buffered:
  // its length.
  std::uint64_t bytes_read = 0;
  // A reader of one range of a file reads by position, up to `range_end`, and never moves the
  // descriptor's own offset, so that several threads can read the same file at once.
  bool by_position = false;
  std::uint64_t range_end = 0;
  const char* next = nullptr;
  const char* last = nullptr;
  bool source_done = false;  // read() gave 0, the memory text is used up, or a Ctrl-Z was met
  bool failed = false;       // a read error: never taken for the end of the file
  int error = 0;             // the system's error number of that read error
  // The failure is that the file ended below what had been read of it already, or below the
  // length it had when reading began: it was cut short (started afresh, truncated by a log
  // rotation) while it was read. No system error goes with it. A file that grows is read on; one
  // cut short gives bytes that are no longer there.
  bool cut_short = false;
  std::uint64_t known_length = 0;  // a regular file's length when the reader was made
  bool ctrl_z_seen = false;        // the file ended at a Ctrl-Z
};

// Reading a regular file sequentially, the reader checks the file's length with the descriptor
// at the end of the file: when the end lies below what was read, or below the file's length when
// the reader was made, the read fails with cut_short.
TextReader text_reader_for_fd(int fd, std::span<char> buffer);
// A reader of the bytes [begin, end) of an open file, as if they were a file of their own.
TextReader text_reader_for_range(int fd, std::uint64_t begin, std::uint64_t end,
                                 std::span<char> buffer);
// The offset in its file of the next byte the reader will hand out (raw bytes, CRs counted); for
// a text in memory, its offset in the text.
[[nodiscard]] std::uint64_t reader_offset(const TextReader& reader);
// Makes the reader go on from `offset` of its file, dropping what it has buffered. For a file
// that can seek; false (and the reader failed) otherwise.
bool move_reader_to(TextReader& reader, std::uint64_t offset);
// Reads up to data.size() bytes at `offset` of an open file without moving its offset: the
// count read, 0 at the end of the file, -1 on an error.
[[nodiscard]] std::int64_t read_file_at(int fd, std::uint64_t offset, std::span<char> data);
// The text must stay alive while it is read and have kReadSlack readable bytes after its end
// (a std::string's data does not: tests append the slack to their copy of the text).
TextReader text_reader_for_memory(std::string_view text);

// Reads one piece: characters up to and including a line end, or `max_chars` characters,
// or up to the end of the file, whichever comes first; CR bytes are dropped and a Ctrl-Z ends
// the file for good. `end` when the file ended before a single character was read;
// `error` on a read error, whatever was read before it.
ReadStatus read_line_piece(TextReader& reader, LineText& piece,
                           std::size_t max_chars = kLinePieceChars);

// Raw access for block scanners: returns the buffered bytes not yet consumed, refilling first
// when fewer than `wanted` are buffered and the file has more. The bytes are unfiltered
// (CRs and Ctrl-Z still in them). Empty at the end of the file or after a read error.
std::span<const char> peek_raw(TextReader& reader, std::size_t wanted);
// Marks `count` bytes returned by peek_raw as consumed.
void consume_raw(TextReader& reader, std::size_t count);
// Ends the file here, as a Ctrl-Z met by a block scanner does: nothing more is read.
void end_at_ctrl_z(TextReader& reader);

// Writing side.
struct TextWriter {
  int fd = -1;
  std::string* memory_sink = nullptr;  // tests: collects the bytes instead of a file
  bool counting_only = false;          // measures what would be written, writes nothing
  std::span<char> buffer{};
  std::size_t used = 0;
  std::uint64_t bytes_out = 0;  // bytes that reached the file so far (or counted), CR LF as two
  bool failed = false;  // a write failed: later writes are dropped, flush and close report it
  int error = 0;        // the system's error number of the failed write
};

TextWriter text_writer_for_fd(int fd, std::span<char> buffer);
TextWriter text_writer_for_memory(std::string& sink, std::span<char> buffer);
// A writer that only counts: after a flush, bytes_out is the length the text would have.
TextWriter text_writer_for_counting(std::span<char> buffer);

// Text goes out as data: every '\n' becomes CR LF, every other byte is written as it stands.
void write_text(TextWriter& writer, std::string_view text);
void write_char(TextWriter& writer, char c);
// "%d": signed decimal, no padding.
void write_decimal(TextWriter& writer, std::int64_t value);
// "%3d": signed decimal right-aligned in `width` columns, spaces on the left.
void write_decimal_padded(TextWriter& writer, std::int64_t value, int width);
// "%02X" of a 16-bit value: uppercase hexadecimal, at least two digits (-1 gives FFFF).
void write_hex2(TextWriter& writer, std::int16_t value);
// Pushes the buffered bytes to the file. False when any write so far has failed.
bool flush_text(TextWriter& writer);

}  // namespace nuvik::platform
