/*
 * Passes the input on with color off, so no escape sequences are added.
 */
#include "bulletins/ascii_bulletin.h"

#include "bulletins/text_chart.h"

namespace nuvik {

void write_ascii_bulletin(platform::TextWriter& out, const BulletinInput& in) {
  write_text_chart(out, in, false);
}

}  // namespace nuvik
