/*
 * Converts between packed RGB pixels and PNG bytes with libpng's simplified API, and moves those
 * bytes to and from disk. Writing checks the picture, encodes it in memory and only then touches
 * the file; reading loads the whole file within a limit before decoding. Failures come back as
 * false with a message from libpng, the platform layer or the check itself.
 */
#include "preview/png_file.h"

#include <png.h>

#include <cstring>

#include "platform/file_replace.h"
#include "platform/shared_file.h"
#include "preview/preview_file.h"

namespace nuvik::preview {
namespace {

// Pictures read back are screens and text pages, a few hundred kilobytes at most.
constexpr std::size_t kMaxPngBytes = 64 * 1024 * 1024;

// libpng gets a bare pointer with no length, so a short buffer would be read past its end. A 2 x 2
// picture must hold exactly 12 bytes. The signs are tested first because a negative size would
// turn huge in the casts.
bool fits(const RgbPicture& picture, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() !=
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3) {
    error = "the picture has no pixels or the wrong number of them";
    return false;
  }
  return true;
}

png_image image_for(const RgbPicture& picture) {
  png_image image;
  // libpng requires the control structure to be zeroed, its internal pointer included, before the
  // version is set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

bool encode_png(const RgbPicture& picture, std::string& bytes, std::string& error) {
  if (!fits(picture, error)) return false;
  png_image image = image_for(picture);
  png_alloc_size_t size = 0;
  // The first call only measures, the second writes into a buffer of that size.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    return false;
  }
  bytes.assign(size, '\0');
  if (png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr) ==
      0) {
    error = image.message;
    return false;
  }
  // The second call stores the length it really wrote in `size`, so the string is cut to that.
  bytes.resize(size);
  return true;
}

bool write_png(const std::string& path, const RgbPicture& picture, std::string& error) {
  std::string bytes;
  if (!encode_png(picture, bytes, error)) return false;
  const platform::ReplaceResult written = platform::replace_file(path, bytes);
  if (!written.ok) error = platform::error_text(written.error);
  return written.ok;
}

bool decode_png(std::string_view bytes, RgbPicture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    error = image.message;
    return false;
  }
  // The format is set between the two read calls: it tells libpng what to convert to, and
  // PNG_IMAGE_SIZE depends on it. A 3 x 2 image then needs 18 bytes.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // Alpha is composed over black, which is what a terminal shows behind a picture.
  const png_color black{0, 0, 0};
  // A failure here comes after `picture` has been resized, so its contents mean nothing when the
  // result is false.
  if (png_image_finish_read(&image, &black, picture.rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool read_png(const std::string& path, RgbPicture& picture, std::string& error) {
  std::string bytes;
  if (read_whole_file(path, kMaxPngBytes, bytes, error) != WholeFile::read) return false;
  return decode_png(bytes, picture, error);
}

}  // namespace nuvik::preview
