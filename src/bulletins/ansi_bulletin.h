// ANSI bulletin: the plain chart with ANSI SGR color switches from the color table (still SGR
// numbers), one more space per line. The table is only read: the RIP writer converts a copy.
#pragma once

#include <string_view>

#include "bulletins/bulletin_input.h"
#include "platform/text_stream.h"

namespace nuvik {

// Writes the header, the colored chart and the footer to `out`; the same records always give the
// same bytes.
void write_ansi_bulletin(platform::TextWriter& out, const BulletinInput& in);

}  // namespace nuvik
