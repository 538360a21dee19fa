// BGI stroked fonts, as the terminal's .CHR files hold them: the file reader, the ten fonts'
// file names, and the glyph records a drawing walks. Pure: bytes in, a font out; no I/O and no
// drawing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nuvik::preview {

// The largest font file read: the terminal's own are 5 to 18 KiB.
inline constexpr std::size_t kRipMaxChrBytes = 64 * 1024;
// Fonts 1 to this many are stroked; 0 is the 8x8 font.
inline constexpr int kRipStrokeFonts = 10;

// One record of a glyph: move the pen, draw a line to the point, or end the glyph. Points are
// in font units from the glyph's origin on the baseline, y growing upwards.
struct RipStroke {
  enum class Kind { end, move, draw, none };
  Kind kind = Kind::end;
  int x = 0, y = 0;
};

struct RipStrokeFont {
  int first = 0;  // the code of the first character
  int count = 0;  // characters first .. first + count - 1
  // Above the baseline (capitals), the baseline, and the lowest descender (negative).
  int top = 0, baseline = 0, bottom = 0;
  // Where each character's records start in `strokes` (bytes from its start), and its advance.
  std::array<std::uint16_t, 256> start{};
  std::array<std::uint8_t, 256> width{};
  // The stroke data, two bytes a record.
  std::string strokes;

  [[nodiscard]] bool has(unsigned char code) const { return code >= first && code < first + count; }
  // The record at `offset` bytes into the stroke data; an end past the data.
  [[nodiscard]] RipStroke record(std::size_t offset) const;
};

// Reads a .CHR file. False for anything that is not a whole stroked font: another signature, no
// header end, a header or a character table past the end of the file, a character's records
// starting past the stroke data, no characters, or more than kRipMaxChrBytes. A record table
// that runs off the end of the data ends there.
bool read_chr_font(std::string_view bytes, RipStrokeFont& font);

// The file name of stroked font 1 to kRipStrokeFonts ("TRIP.CHR"); empty for any other number.
[[nodiscard]] std::string_view rip_font_file_name(int number);

}  // namespace nuvik::preview
