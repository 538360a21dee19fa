// Made-up files of the kinds a RIP terminal keeps beside it, for the tests: a stroked font (.CHR)
// and an icon (.ICN) laid out as the terminal's own are.
#pragma once

#include <string>
#include <vector>

namespace preview_test {

struct FontRecord {
  char kind;  // 'm' move, 'd' draw, 'e' end
  int x, y;
};

struct FontGlyph {
  int width;
  std::vector<FontRecord> records;  // an end is added
};

inline void put_word(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline constexpr unsigned kFontHeader = 0x80;

// A stroked font file with glyphs for the codes first, first + 1, ...
inline std::string chr_file(int first, int top, int bottom, const std::vector<FontGlyph>& glyphs) {
  std::string data;
  std::vector<unsigned> offsets;
  for (const FontGlyph& glyph : glyphs) {
    offsets.push_back(static_cast<unsigned>(data.size()));
    std::vector<FontRecord> records = glyph.records;
    records.push_back({'e', 0, 0});
    for (const FontRecord& r : records) {
      const unsigned high_x = r.kind == 'e' ? 0 : 0x80, high_y = r.kind == 'd' ? 0x80 : 0;
      data.push_back(static_cast<char>(high_x | (static_cast<unsigned>(r.x) & 0x7F)));
      data.push_back(static_cast<char>(high_y | (static_cast<unsigned>(r.y) & 0x7F)));
    }
  }
  std::string file =
      "PK\x08\x08"
      "A test font"
      "\x1a";
  put_word(file, kFontHeader);
  file += "TEST";
  file.resize(kFontHeader, '\0');
  const auto count = static_cast<unsigned>(glyphs.size());
  file.push_back('+');
  put_word(file, count);
  file.push_back('\0');
  file.push_back(static_cast<char>(first));
  put_word(file, 16 + 3 * count);  // the records follow the two tables
  file.push_back('\0');
  file.push_back(static_cast<char>(top));
  file.push_back('\0');
  file.push_back(static_cast<char>(bottom));
  file.append(5, '\0');
  for (const unsigned offset : offsets) put_word(file, offset);
  for (const FontGlyph& glyph : glyphs) file.push_back(static_cast<char>(glyph.width));
  return file + data;
}

// 'A' only: along the baseline 10 units, then up 10; 12 units wide. Cell height 12 (10 up, 2
// down), so sizes 4 and 10 scale it exactly and size 1 (3/5) truncates.
inline std::string test_font() {
  return chr_file('A', 10, -2, {{12, {{'m', 0, 0}, {'d', 10, 0}, {'d', 10, 10}, {'m', 12, 0}}}});
}

// An icon file of these pixels, rows top down, with the two bytes of padding at its end.
inline std::string icn_file(int width, const std::vector<std::vector<int>>& rows) {
  std::string file;
  put_word(file, static_cast<unsigned>(width - 1));
  put_word(file, static_cast<unsigned>(rows.size() - 1));
  const auto plane_bytes = static_cast<std::size_t>((width + 7) / 8);
  for (const std::vector<int>& row : rows) {
    for (const int bit : {8, 4, 2, 1}) {
      std::string plane(plane_bytes, '\0');
      for (int x = 0; x < width; ++x) {
        if ((row[static_cast<std::size_t>(x)] & bit) != 0) {
          plane[static_cast<std::size_t>(x / 8)] =
              static_cast<char>(plane[static_cast<std::size_t>(x / 8)] | (0x80 >> (x % 8)));
        }
      }
      file += plane;
    }
  }
  return file + std::string(2, '\0');
}

}  // namespace preview_test
