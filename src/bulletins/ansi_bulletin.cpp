/*
 * Passes the input on with color on, so the table is used.
 */
#include "bulletins/ansi_bulletin.h"

#include "bulletins/text_chart.h"

namespace nuvik {

void write_ansi_bulletin(platform::TextWriter& out, const BulletinInput& in) {
  write_text_chart(out, in, true);
}

}  // namespace nuvik
