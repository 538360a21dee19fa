// The two parts of a path as the system splits it: the directory a file is in, and its own
// name. Text only: nothing is looked up, no link followed.
#pragma once

#include <string_view>

namespace nuvik::platform {

// What ends a directory's name in a path: "/", and on Windows the backslash as well, which a
// sysop there writes (C:\BBS\CALLERS.LOG).
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The directory part: "." for a bare name, the root itself ("/") for a name in the root.
[[nodiscard]] constexpr std::string_view directory_of(std::string_view path) {
  const std::size_t slash = path.find_last_of(kPathSeparators);
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Whether a blank at the end of a file's name is part of the name. POSIX keeps it; Windows drops
// trailing blanks (and dots) as DOS did, so there "DOW.RIP " names DOW.RIP.
#ifdef _WIN32
inline constexpr bool kTrailingBlanksKept = false;
#else
inline constexpr bool kTrailingBlanksKept = true;
#endif

// The name after the last separator (the whole path when it has none).
[[nodiscard]] constexpr std::string_view name_of(std::string_view path) {
  const std::size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace nuvik::platform
