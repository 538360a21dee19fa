// Reading a bulletin whole into memory, bounded: a bulletin is a few kilobytes, and a device or
// a huge file must not make the preview read without end.
#pragma once

#include <cstddef>
#include <string>

namespace nuvik::preview {

inline constexpr std::size_t kMaxBulletinBytes = 1024 * 1024;

// Reads all of the file at `path` into `bytes`. False, with `error` set to the system's reason
// ("No such file or directory", "Is a directory"), or saying that it is larger than
// kMaxBulletinBytes, when it cannot be read whole.
bool read_bulletin(const std::string& path, std::string& bytes, std::string& error);

}  // namespace nuvik::preview
