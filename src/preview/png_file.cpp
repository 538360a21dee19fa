#include "preview/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "preview/preview_file.h"

namespace nuvik::preview {
namespace {

// Names tried for the temporary picture before giving up: only another run of the same process
// id, or files left by one that was killed, can hold them.
constexpr int kTemporaryAttempts = 100;
// Pictures read back are screens and text pages, a few hundred kilobytes at most.
constexpr std::size_t kMaxPngBytes = 64 * 1024 * 1024;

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
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return image;
}

// Every byte, however many calls it takes; false with errno set on failure.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

bool write_in_place(const std::string& path, std::string_view bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = write_all(fd, bytes);
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    error = std::strerror(written ? errno : saved);
    return false;
  }
  return true;
}

// The standard descriptor (1 or 2) open on the file `named` describes, or -1. A name such as
// /dev/stdout or /proc/self/fd/1 leads to the caller's own file: replacing that file would leave
// the caller's descriptor on the old one, emptied, so the picture goes through the descriptor.
int standard_descriptor_for(const struct stat& named) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open_file {};
    if (::fstat(fd, &open_file) == 0 && open_file.st_dev == named.st_dev &&
        open_file.st_ino == named.st_ino) {
      return fd;
    }
  }
  return -1;
}

bool write_to_descriptor(int fd, std::string_view bytes, std::string& error) {
  if (!write_all(fd, bytes)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// Where a new picture is written before it takes `target`'s name: the same directory, so that
// the rename stays on one file system, under a name no other run holds (O_EXCL).
int make_temporary(const std::string& target, std::string& temporary) {
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary =
        directory + ".nuvik-preview." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the picture beside `target` and renames it over `target` only once it is whole, so a
// failed write leaves the old picture (or nothing) there and never half of a new one. `old` is
// the old file, whose permission bits the new one keeps; null when there was none.
bool replace_file(const std::string& target, const struct stat* old, std::string_view bytes,
                  std::string& error) {
  // A picture that may not be written is not replaced either, though the directory would let
  // the rename through.
  if (old != nullptr && ::access(target.c_str(), W_OK) != 0) {
    error = std::strerror(errno);
    return false;
  }
  std::string temporary;
  const int fd = make_temporary(target, temporary);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool done = (old == nullptr || ::fchmod(fd, old->st_mode & 07777) == 0) && write_all(fd, bytes);
  int saved = errno;
  if (::close(fd) != 0 && done) {
    done = false;
    saved = errno;
  }
  if (done && ::rename(temporary.c_str(), target.c_str()) != 0) {
    done = false;
    saved = errno;
  }
  if (!done) {
    ::unlink(temporary.c_str());
    error = std::strerror(saved);
  }
  return done;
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
  bytes.resize(size);
  return true;
}

bool write_png(const std::string& path, const RgbPicture& picture, std::string& error) {
  std::string bytes;
  if (!encode_png(picture, bytes, error)) return false;
  struct stat named {};
  const bool exists = ::stat(path.c_str(), &named) == 0;
  if (exists) {
    const int standard = standard_descriptor_for(named);
    if (standard >= 0) return write_to_descriptor(standard, bytes, error);
  }
  // A device or FIFO (/dev/stdout, a pipe to a viewer) takes the bytes as they come and is
  // never removed; a directory fails at the open with its own error.
  if (exists && !S_ISREG(named.st_mode)) return write_in_place(path, bytes, error);
  struct stat link {};
  const bool is_link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  // A link to a file not made yet: written through, as any program would, since there is no
  // old picture to keep.
  if (is_link && !exists) return write_in_place(path, bytes, error);
  std::string target = path;
  if (is_link) {
    // The link stays a link: its file is the one replaced.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
      error = std::strerror(errno);
      return false;
    }
    target = resolved;
    std::free(resolved);
  }
  return replace_file(target, exists ? &named : nullptr, bytes, error);
}

bool decode_png(std::string_view bytes, RgbPicture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // Alpha is composed over black, which is what a terminal shows behind a picture.
  const png_color black{0, 0, 0};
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
