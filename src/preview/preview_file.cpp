#include "preview/preview_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace nuvik::preview {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

bool read_bulletin(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  std::array<char, kReadChunk> chunk{};
  bool too_large = false;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    if (got == 0) break;
    // One byte over the limit is enough to know the file is too large.
    if (bytes.size() + got > kMaxBulletinBytes) {
      too_large = true;
      break;
    }
    bytes.append(chunk.data(), got);
  }
  const int read_errno = errno;
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (too_large) {
    error = "larger than " + std::to_string(kMaxBulletinBytes / 1024) +
            " KiB, too large for a bulletin";
    return false;
  }
  if (failed) {
    error = std::strerror(read_errno);
    return false;
  }
  return true;
}

}  // namespace nuvik::preview
