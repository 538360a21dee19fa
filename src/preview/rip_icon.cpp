/*
 * Turns an icon's two size words and its bit-plane rows into one palette index per pixel. The size
 * checks come before the pixel buffer is allocated, and the result is built in a local image, so a
 * false return leaves `image` as it was.
 */
#include "preview/rip_icon.h"

#include <cstdint>

namespace nuvik::preview {

namespace {

constexpr std::size_t kSizeBytes = 4;
constexpr int kPlanes = 4;

unsigned word_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

}  // namespace

bool read_icn(std::string_view bytes, RipImage& image) {
  if (bytes.size() < kSizeBytes || bytes.size() > kRipMaxIcnBytes) return false;
  // The file holds each size less one: the words 79 and 24 mean 80 by 25 pixels, and neither size
  // can come out as zero.
  const int width = static_cast<int>(word_at(bytes, 0)) + 1;
  const int height = static_cast<int>(word_at(bytes, 2)) + 1;
  if (width > kRipWidth || height > kRipHeight) return false;
  // A plane's row fills whole bytes: width 10 takes 2 bytes a plane, so 8 bytes a row.
  const auto plane_row = static_cast<std::size_t>((width + 7) / 8);
  const std::size_t row_bytes = kPlanes * plane_row;
  if (bytes.size() < kSizeBytes + row_bytes * static_cast<std::size_t>(height)) return false;
  RipImage read;
  read.width = width;
  read.height = height;
  read.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::string_view row =
        bytes.substr(kSizeBytes + row_bytes * static_cast<std::size_t>(y), row_bytes);
    for (int x = 0; x < width; ++x) {
      const std::size_t byte = static_cast<std::size_t>(x) / 8;
      // The leftmost pixel is the high bit: x = 10 is bit 5 of byte 1.
      const unsigned bit = 7U - static_cast<unsigned>(x % 8);
      unsigned value = 0;
      // The first plane row holds the highest bit of each pixel's color.
      for (int plane = 0; plane < kPlanes; ++plane) {
        const auto b =
            static_cast<unsigned char>(row[static_cast<std::size_t>(plane) * plane_row + byte]);
        value = (value << 1) | ((b >> bit) & 1U);
      }
      read.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(value);
    }
  }
  image = std::move(read);
  return true;
}

}  // namespace nuvik::preview
