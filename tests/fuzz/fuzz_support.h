// Shared by the fuzz targets: texts from fuzz input with the reader slack, and a hard stop that
// the fuzzer reports as a finding when a property does not hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text_stream.h"

namespace fuzz {

// Fuzz input as a text that the readers may look a little past.
struct SlackText {
  std::string storage;
  std::size_t size;
  SlackText(const std::uint8_t* data, std::size_t length)
      : storage(reinterpret_cast<const char*>(data), length), size(length) {
    storage.append(nuvik::platform::kReadSlack, '\0');
  }
  explicit SlackText(std::string_view text) : storage(text), size(text.size()) {
    storage.append(nuvik::platform::kReadSlack, '\0');
  }
  [[nodiscard]] std::string_view view() const { return {storage.data(), size}; }
  [[nodiscard]] nuvik::platform::TextReader reader() const {
    return nuvik::platform::text_reader_for_memory(view());
  }
};

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

// A text read from a stream never holds a CR or a Ctrl-Z, and a line end only as its last byte.
inline bool is_clean_line(std::string_view text, bool line_end_allowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\x1a') return false;
    if (c == '\n' && (!line_end_allowed || i + 1 != text.size())) return false;
  }
  return true;
}

}  // namespace fuzz
