// A stand-in for the RIPscrip renderer, so that the preview links while the renderer is being
// written: every file gives a black screen and no report. It goes when the renderer lands.
#include "preview/rip_render.h"

namespace nuvik::preview {

void render_rip(std::string_view bytes, RipScreen& screen, RipReport* report) {
  static_cast<void>(bytes);
  screen = RipScreen{};
  if (report != nullptr) *report = RipReport{};
}

}  // namespace nuvik::preview
