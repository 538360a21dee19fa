/*
 * Parses a stroked font into per-character tables and a copy of its stroke data, then decodes that
 * data two bytes at a time. read_chr_font checks the file's offsets against its size before
 * reading through them and assigns `font` only on success. A drawing starts at a character's
 * `start` and steps through RipStrokeFont::record, which answers with an end record past the data,
 * so the walk stops even when the file has no end mark there.
 */
#include "preview/rip_stroke_font.h"

namespace nuvik::preview {

namespace {

constexpr std::string_view kSignature = "PK\x08\x08";
constexpr char kHeaderEnd = '\x1a';
constexpr char kStrokedMark = '+';
// The stroke header: the mark, the character count, the first code, where the records start,
// and the three heights, in the first 16 bytes of the header at the offset the file gives.
constexpr std::size_t kStrokeHeaderBytes = 16;
constexpr std::size_t kCountAt = 1, kFirstAt = 4, kDataAt = 5, kTopAt = 8, kBaselineAt = 9,
                      kBottomAt = 10;
constexpr std::array<std::string_view, kRipStrokeFonts> kFileNames = {
    "TRIP.CHR", "LITT.CHR", "SANS.CHR", "GOTH.CHR", "SCRI.CHR",
    "SIMP.CHR", "TSCR.CHR", "LCOM.CHR", "EURO.CHR", "BOLD.CHR"};

unsigned byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

unsigned word_at(std::string_view bytes, std::size_t at) {
  return byte_at(bytes, at) | (byte_at(bytes, at + 1) << 8);
}

// Two's complement: 0xF9 is 249, so 249 - 256 = -7.
int signed_byte(unsigned value) {
  return value >= 128 ? static_cast<int>(value) - 256 : static_cast<int>(value);
}

// The low seven bits as a signed number, -64 to 63.
int seven_bits(unsigned value) {
  const unsigned low = value & 0x7F;
  return low >= 64 ? static_cast<int>(low) - 128 : static_cast<int>(low);
}

}  // namespace

RipStroke RipStrokeFont::record(std::size_t offset) const {
  // A record needs both of its bytes, so a lone last byte reads as an end too.
  if (offset + 1 >= strokes.size()) return {};
  const unsigned first_byte = byte_at(strokes, offset);
  const unsigned second_byte = byte_at(strokes, offset + 1);
  RipStroke stroke;
  stroke.x = seven_bits(first_byte);
  stroke.y = seven_bits(second_byte);
  // The top bits of the two bytes choose the kind: 0x85 0x83 draws to (5, 3), and 0x85 0x03 moves
  // there.
  const bool high_x = (first_byte & 0x80) != 0, high_y = (second_byte & 0x80) != 0;
  stroke.kind = high_x ? (high_y ? RipStroke::Kind::draw : RipStroke::Kind::move)
                       : (high_y ? RipStroke::Kind::none : RipStroke::Kind::end);
  return stroke;
}

bool read_chr_font(std::string_view bytes, RipStrokeFont& font) {
  if (bytes.size() > kRipMaxChrBytes || !bytes.starts_with(kSignature)) return false;
  const std::size_t end_mark = bytes.find(kHeaderEnd, kSignature.size());
  if (end_mark == std::string_view::npos || end_mark + 3 > bytes.size()) return false;
  // The two bytes after the end mark give the header's offset from the start of the file.
  const std::size_t header = word_at(bytes, end_mark + 1);
  if (header + kStrokeHeaderBytes > bytes.size() || bytes[header] != kStrokedMark) return false;
  RipStrokeFont read;
  const unsigned count = word_at(bytes, header + kCountAt);
  const unsigned first = byte_at(bytes, header + kFirstAt);
  // The codes must fit the 256-entry tables: a first code of 32 leaves room for 224 characters.
  if (count == 0 || first + count > 256) return false;
  read.first = static_cast<int>(first);
  read.count = static_cast<int>(count);
  read.top = signed_byte(byte_at(bytes, header + kTopAt));
  read.baseline = signed_byte(byte_at(bytes, header + kBaselineAt));
  read.bottom = signed_byte(byte_at(bytes, header + kBottomAt));
  const std::size_t offsets = header + kStrokeHeaderBytes;
  // Two bytes of offset per character, then one byte of width: for 10 characters the widths begin
  // 20 bytes after the offsets.
  const std::size_t widths = offsets + 2 * count;
  const std::size_t data = header + word_at(bytes, header + kDataAt);
  if (widths + count > bytes.size() || data > bytes.size()) return false;
  read.strokes = std::string(bytes.substr(data));
  for (unsigned i = 0; i < count; ++i) {
    const unsigned start = word_at(bytes, offsets + 2 * i);
    if (start >= read.strokes.size()) return false;
    // Both tables are indexed by character code, not by place in the file; codes the font lacks
    // keep 0.
    read.start[first + i] = static_cast<std::uint16_t>(start);
    read.width[first + i] = static_cast<std::uint8_t>(byte_at(bytes, widths + i));
  }
  font = std::move(read);
  return true;
}

std::string_view rip_font_file_name(int number) {
  if (number < 1 || number > kRipStrokeFonts) return {};
  return kFileNames[static_cast<std::size_t>(number - 1)];
}

}  // namespace nuvik::preview
