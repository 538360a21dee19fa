// Any color file gives a table and two texts, the same ones every time.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "run/color_file.h"

namespace {

struct Read {
  nuvik::ColorTable colors;
  nuvik::BulletinText texts;
};

Read read(const fuzz::SlackText& text, std::uint16_t entries) {
  auto reader = text.reader();
  Read result;
  nuvik::read_color_stream(reader, entries, result.colors, result.texts);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks how many number lines are read (the run always reads 19).
  const auto entries = static_cast<std::uint16_t>(data[0] % 24);
  const fuzz::SlackText text(data + 1, size - 1);
  const Read first = read(text, entries);
  const Read again = read(text, entries);
  fuzz::require(first.colors.entries == again.colors.entries, "same numbers");
  fuzz::require(first.texts.header.view() == again.texts.header.view() &&
                    first.texts.footer.view() == again.texts.footer.view(),
                "same texts");
  for (const auto* text_line : {&first.texts.header, &first.texts.footer}) {
    fuzz::require(text_line->length <= nuvik::kLinePieceChars, "a text is one piece");
    fuzz::require(fuzz::is_clean_line(text_line->view(), true), "a text is one clean line");
  }
  for (std::size_t i = entries; i < first.colors.entries.size(); ++i) {
    fuzz::require(first.colors.entries[i] == 0, "entries past the count stay 0");
  }
  return 0;
}
