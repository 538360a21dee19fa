/*
 * Reads a file in 64 KiB chunks into a string, giving up once the total would pass the caller's
 * limit. read_bulletin is the same read with a fixed limit and a longer message.
 */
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

WholeFile read_whole_file(const std::string& path, std::size_t limit, std::string& bytes,
                          std::string& error) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return WholeFile::failed;
  }
  std::array<char, kReadChunk> chunk{};
  bool too_large = false;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    // Zero means either the end of the file or an error; ferror tells them apart after the loop.
    if (got == 0) break;
    // One byte over the limit is enough to know the file is too large.
    if (bytes.size() + got > limit) {
      too_large = true;
      break;
    }
    bytes.append(chunk.data(), got);
  }
  // errno is saved before fclose, which may overwrite it.
  const int read_errno = errno;
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (too_large) {
    bytes.clear();
    error = "larger than " + std::to_string(limit / 1024) + " KiB";
    return WholeFile::too_large;
  }
  if (failed) {
    bytes.clear();
    error = std::strerror(read_errno);
    return WholeFile::failed;
  }
  return WholeFile::read;
}

bool read_bulletin(const std::string& path, std::string& bytes, std::string& error) {
  const WholeFile got = read_whole_file(path, kMaxBulletinBytes, bytes, error);
  // With the 1 MiB limit the whole message reads "larger than 1024 KiB, too large for a bulletin".
  if (got == WholeFile::too_large) error += ", too large for a bulletin";
  return got == WholeFile::read;
}

}  // namespace nuvik::preview
