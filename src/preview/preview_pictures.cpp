#include "preview/preview_pictures.h"

#include <ansilove.h>

#include <cstdint>
#include <vector>

#include "preview/preview_text_screen.h"

namespace nuvik::preview {
namespace {

// libansilove refuses an empty buffer; a lone end-of-file mark draws what an empty text shows.
constexpr std::string_view kEmptyText = "\x1a";

// Gives the library's buffer back however the drawing ends.
struct AnsiloveSession {
  ansilove_ctx context{};
  ansilove_options options{};
  bool ready = false;
  AnsiloveSession() { ready = ansilove_init(&context, &options) == 0; }
  ~AnsiloveSession() {
    if (ready) ansilove_clean(&context);
  }
  AnsiloveSession(const AnsiloveSession&) = delete;
  AnsiloveSession& operator=(const AnsiloveSession&) = delete;
};

}  // namespace

bool draw_text_picture(std::string_view bytes, RgbPicture& picture, std::string& error) {
  if (bytes.empty()) bytes = kEmptyText;
  // The library takes a writable buffer; it gets a copy, never the caller's bytes.
  std::vector<std::uint8_t> text(bytes.begin(), bytes.end());
  AnsiloveSession session;
  if (!session.ready) {
    error = "libansilove could not start";
    return false;
  }
  session.context.buffer = text.data();
  session.context.length = text.size();
  session.options.columns = kTextColumns;
  session.options.font = ANSILOVE_FONT_CP437;
  session.options.bits = kTextCellBits;
  if (ansilove_ansi(&session.context, &session.options) != 0) {
    error = ansilove_error(&session.context);
    return false;
  }
  const std::string_view png(reinterpret_cast<const char*>(session.context.png.buffer),
                             static_cast<std::size_t>(session.context.png.length));
  return decode_png(png, picture, error);
}

RgbPicture rip_screen_picture(const RipScreen& screen) {
  RgbPicture picture;
  picture.width = kRipWidth;
  picture.height = kRipHeight;
  picture.rgb.resize(static_cast<std::size_t>(kRipWidth) * kRipHeight * 3);
  for (int y = 0; y < kRipHeight; ++y) {
    for (int x = 0; x < kRipWidth; ++x) {
      const Rgb color = screen.color_at(x, y);
      const std::size_t at = picture.offset(x, y);
      picture.rgb[at] = color.r;
      picture.rgb[at + 1] = color.g;
      picture.rgb[at + 2] = color.b;
    }
  }
  return picture;
}

}  // namespace nuvik::preview
