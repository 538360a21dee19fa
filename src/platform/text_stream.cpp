// The DOS text streams: block reads and writes on an open file, through the fault seam's calls,
// so the same code serves every system.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fault_seam.h"
#include "platform/process.h"
#include "platform/shared_file.h"
#include "platform/text_stream.h"
#include "platform/write_fully.h"

namespace nuvik::platform {
namespace {

// At the end of a sequential read: a regular file that is now shorter than what was read of it
// was cut short meanwhile, and what was read no longer is the file. Pipes and devices have no
// length to hold it to.
bool ended_below_what_was_read(const TextReader& reader) {
  if (reader.by_position) return false;
  if (reader.bytes_read < reader.known_length) return true;
  std::uint64_t length = 0;
  return regular_file_length(reader.fd, length) && length < reader.bytes_read;
}

// Moves the unread bytes to the front and reads more behind them. Sets source_done at the end
// of the file and failed on an error.
void refill(TextReader& reader) {
  if (reader.fd < 0 || reader.source_done || reader.failed) return;
  char* const base = reader.buffer.data();
  const std::size_t capacity = reader.buffer.size() - kReadSlack;
  const auto kept = static_cast<std::size_t>(reader.last - reader.next);
  if (kept > 0 && reader.next != base) std::memmove(base, reader.next, kept);
  reader.next = base;
  reader.last = base + kept;
  while (static_cast<std::size_t>(reader.last - base) < capacity) {
    std::size_t room = capacity - static_cast<std::size_t>(reader.last - base);
    char* const write_at = base + (reader.last - base);
    if (reader.by_position) {
      if (reader.bytes_read >= reader.range_end) {
        reader.source_done = true;
        return;
      }
      room = static_cast<std::size_t>(
          std::min<std::uint64_t>(room, reader.range_end - reader.bytes_read));
    }
    const std::int64_t got = reader.by_position
                                 ? fault_seam_pread(reader.fd, write_at, room, reader.bytes_read)
                                 : fault_seam_read(reader.fd, write_at, room);
    if (got > 0) {
      reader.last += got;
      reader.bytes_read += static_cast<std::uint64_t>(got);
      // One successful read is enough: a live log may be growing and a pipe may be slow.
      return;
    }
    if (got == 0) {
      reader.source_done = true;
      if (ended_below_what_was_read(reader)) {
        reader.failed = true;
        reader.cut_short = true;
      }
      return;
    }
    if (errno == EINTR) continue;
    reader.failed = true;
    reader.error = errno;
    return;
  }
}

void put_byte(TextWriter& writer, char c) {
  if (writer.used == writer.buffer.size() && !flush_text(writer)) return;
  writer.buffer[writer.used++] = c;
}

}  // namespace

TextReader text_reader_for_fd(int fd, std::span<char> buffer) {
  TextReader reader;
  reader.fd = fd;
  reader.buffer = buffer;
  reader.next = buffer.data();
  reader.last = buffer.data();
  std::uint64_t length = 0;
  if (regular_file_length(fd, length)) reader.known_length = length;
  return reader;
}

TextReader text_reader_for_range(int fd, std::uint64_t begin, std::uint64_t end,
                                 std::span<char> buffer) {
  TextReader reader = text_reader_for_fd(fd, buffer);
  reader.by_position = true;
  reader.bytes_read = begin;
  reader.range_end = end;
  return reader;
}

std::uint64_t reader_offset(const TextReader& reader) {
  return reader.bytes_read - static_cast<std::uint64_t>(reader.last - reader.next);
}

bool move_reader_to(TextReader& reader, std::uint64_t offset) {
  if (reader.fd < 0 || reader.failed) return false;
  int error = 0;
  if (!reader.by_position && !set_file_offset(reader.fd, offset, error)) {
    reader.failed = true;
    reader.error = error;
    return false;
  }
  reader.bytes_read = offset;
  reader.next = reader.buffer.data();
  reader.last = reader.buffer.data();
  reader.source_done = false;
  return true;
}

std::int64_t read_file_at(int fd, std::uint64_t offset, std::span<char> data) {
  for (;;) {
    const std::int64_t got = fault_seam_pread(fd, data.data(), data.size(), offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

TextReader text_reader_for_memory(std::string_view text) {
  TextReader reader;
  reader.next = text.data();
  reader.last = text.data() + text.size();
  reader.bytes_read = text.size();
  reader.source_done = true;
  return reader;
}

ReadStatus read_line_piece(TextReader& reader, LineText& piece, std::size_t max_chars) {
  std::size_t taken = 0;
  for (;;) {
    if (reader.next == reader.last) {
      refill(reader);
      if (reader.failed) {
        piece.assign({piece.bytes.data(), taken});
        return ReadStatus::error;
      }
      if (reader.next == reader.last) break;  // end of the file
    }
    const char c = *reader.next;
    if (c == kCtrlZ) {
      end_at_ctrl_z(reader);
      break;
    }
    ++reader.next;
    if (c == '\r') continue;  // DOS line ends: the CR never reaches a line
    piece.bytes[taken++] = c;
    if (c == '\n' || taken == max_chars) break;
  }
  piece.length = taken;
  piece.bytes[taken] = '\0';
  // CRs never reach the reader, so a file that holds nothing but CRs reads as ended.
  return taken > 0 ? ReadStatus::ok : ReadStatus::end;
}

std::span<const char> peek_raw(TextReader& reader, std::size_t wanted) {
  if (static_cast<std::size_t>(reader.last - reader.next) < wanted) {
    // Keep reading until enough is buffered: one read() may return less than asked.
    for (;;) {
      const auto before = reader.last - reader.next;
      refill(reader);
      const auto now = reader.last - reader.next;
      if (static_cast<std::size_t>(now) >= wanted || now == before || reader.failed) break;
    }
  }
  if (reader.failed) return {};
  return {reader.next, static_cast<std::size_t>(reader.last - reader.next)};
}

void consume_raw(TextReader& reader, std::size_t count) { reader.next += count; }

void end_at_ctrl_z(TextReader& reader) {
  reader.next = reader.last;
  reader.source_done = true;
  reader.ctrl_z_seen = true;
  reader.fd = -1;  // a Ctrl-Z ends the file for good: nothing more is read from it
}

TextWriter text_writer_for_fd(int fd, std::span<char> buffer) {
  TextWriter writer;
  writer.fd = fd;
  writer.buffer = buffer;
  return writer;
}

TextWriter text_writer_for_memory(std::string& sink, std::span<char> buffer) {
  TextWriter writer;
  writer.memory_sink = &sink;
  writer.buffer = buffer;
  return writer;
}

TextWriter text_writer_for_counting(std::span<char> buffer) {
  TextWriter writer;
  writer.counting_only = true;
  writer.buffer = buffer;
  return writer;
}

void write_text(TextWriter& writer, std::string_view text) {
  for (const char c : text) write_char(writer, c);
}

void write_char(TextWriter& writer, char c) {
  if (c == '\n') put_byte(writer, '\r');
  put_byte(writer, c);
}

void write_decimal(TextWriter& writer, std::int64_t value) {
  write_decimal_padded(writer, value, 0);
}

void write_decimal_padded(TextWriter& writer, std::int64_t value, int width) {
  char digits[24];
  int count = 0;
  // Work on the magnitude as unsigned so the most negative value has one too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';
  for (int pad = count; pad < width; ++pad) write_char(writer, ' ');
  while (count > 0) write_char(writer, digits[--count]);
}

void write_hex2(TextWriter& writer, std::int16_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto bits = static_cast<std::uint16_t>(value);
  char digits[4];
  int count = 0;
  std::uint16_t rest = bits;
  do {
    digits[count++] = kHex[rest & 0xF];
    rest = static_cast<std::uint16_t>(rest >> 4);
  } while (rest != 0);
  if (count < 2) digits[count++] = '0';
  while (count > 0) write_char(writer, digits[--count]);
}

bool flush_text(TextWriter& writer) {
  if (writer.failed) {
    writer.used = 0;
    return false;
  }
  if (writer.used == 0) return true;
  if (writer.memory_sink != nullptr) {
    writer.memory_sink->append(writer.buffer.data(), writer.used);
    writer.bytes_out += writer.used;
  } else if (writer.counting_only) {
    writer.bytes_out += writer.used;
  } else {
    writer.error = write_fully(writer.fd, {writer.buffer.data(), writer.used}, &writer.bytes_out);
    writer.failed = writer.error != 0;
  }
  writer.used = 0;
  return !writer.failed;
}

}  // namespace nuvik::platform
