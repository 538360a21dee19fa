// The boxed character chart that the ANSI and plain bulletins share: one column layout, with
// color switches only when a color table is given. Formats only; writes to one stream.
#pragma once

#include <string_view>

#include "bulletins/bulletin_input.h"
#include "platform/text_stream.h"

namespace nuvik {

// Writes the header (when printed), the chart lines and the footer (when printed). Without
// `colored` the lines are the plain ones, 78 columns; otherwise every line starts with the frame
// switch and ends with one space and the reset, and the title, bars and names carry their own
// switches, with the table's numbers written as they stand. Data texts go out as data.
void write_text_chart(platform::TextWriter& out, const BulletinInput& in, bool colored);

}  // namespace nuvik
