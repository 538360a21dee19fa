// Reading a file whole into memory, bounded: a bulletin is a few kilobytes, a font or an icon
// less, and a device or a huge file must not make the preview read without end.
#pragma once

#include <cstddef>
#include <string>

namespace nuvik::preview {

inline constexpr std::size_t kMaxBulletinBytes = 1024 * 1024;

enum class WholeFile { read, failed, too_large };

// Reads all of the file at `path` into `bytes`, which it may hold only up to `limit` bytes.
// Anything but `read` leaves `bytes` empty and `error` set: to the system's reason ("No such
// file or directory", "Is a directory") when it failed, to "larger than N KiB" when the file
// holds more than `limit` bytes.
WholeFile read_whole_file(const std::string& path, std::size_t limit, std::string& bytes,
                          std::string& error);

// The same for a bulletin, up to kMaxBulletinBytes ("..., too large for a bulletin").
bool read_bulletin(const std::string& path, std::string& bytes, std::string& error);

}  // namespace nuvik::preview
