// Plain bulletin: the boxed chart in code page 437 box drawing, no escape sequences, CR LF lines.
// Formats only; every value comes from records filled earlier in the run.
#pragma once

#include <string_view>

#include "bulletins/bulletin_input.h"
#include "platform/text_stream.h"

namespace nuvik {

// Writes the header (unless disabled), the chart and the footer to `out`. Texts from the data
// are written as data. Write results are left to the stream (flush reports).
void write_ascii_bulletin(platform::TextWriter& out, const BulletinInput& in);

}  // namespace nuvik
