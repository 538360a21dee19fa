// PNG files for the preview: an RGB picture in memory, written to or read from a file through
// libpng. Reading is for tests and tools that compare pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvik::preview {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top down

  [[nodiscard]] std::size_t offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           3;
  }
};

// Writes the picture as an 8-bit RGB PNG, through the platform's whole-file replacement: a file
// (or the file a link names) is replaced only once the new picture is whole, so a failure leaves
// the old picture; a device or FIFO is written as it is, and a name of the file standard output
// or error is open on goes through that descriptor. False, with `error` set, when the picture
// cannot be made or written in full.
bool write_png(const std::string& path, const RgbPicture& picture, std::string& error);
// Encodes the picture as PNG bytes in memory.
bool encode_png(const RgbPicture& picture, std::string& bytes, std::string& error);
// Reads any PNG (palette, grey, alpha and 16-bit ones are turned into 8-bit RGB; alpha is
// dropped). False, with `error` set, for a file that is missing or not a PNG.
bool read_png(const std::string& path, RgbPicture& picture, std::string& error);
// The same from bytes in memory (libansilove hands its PNG over this way).
bool decode_png(std::string_view bytes, RgbPicture& picture, std::string& error);

}  // namespace nuvik::preview
