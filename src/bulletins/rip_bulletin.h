// RIP bulletin: the chart as RIPscrip 1.54 commands on a fixed 15-row scale, with Enter, Stop
// and Non-Stop mouse buttons, in palette colors converted from a copy of the color table.
#pragma once

#include <string_view>

#include "bulletins/bulletin_input.h"
#include "platform/text_stream.h"

namespace nuvik {

// Writes header, scene and footer to `out`, in the colors that sgr_to_palette makes of a copy of
// the input's colors (the table itself is left as it is, so the writers may run in any order and
// twice). The file ends with the footer, or with the scene's last line end when there is none.
void write_rip_bulletin(platform::TextWriter& out, const BulletinInput& in);

// Writes data into a RIP text parameter: a backslash goes before each "\", "|" and "!".
void write_rip_text(platform::TextWriter& writer, std::string_view text);

}  // namespace nuvik
