// Temporary: the writers land in their own files.
#include "bulletins/ansi_bulletin.h"
#include "bulletins/ascii_bulletin.h"
#include "bulletins/palette.h"
#include "bulletins/rip_bulletin.h"

namespace nuvik {
// Writes nothing, and its unnamed parameters are never read.
void write_ansi_bulletin(RunSettings&, const ColorTable&, const CallerTally&, const ChartModel&,
                         const BulletinText&) {}
void write_ascii_bulletin(RunSettings&, const CallerTally&, const ChartModel&,
                          const BulletinText&) {}
// Leaves each entry as it was, so SGR numbers stay SGR numbers after the call.
void sgr_to_palette(ColorTable&, std::uint16_t) {}
void write_rip_bulletin(RunSettings&, ColorTable&, const BulletinText&, const CallerTally&,
                        const ChartModel&) {}
// Drops the text whole, including characters that need no escape.
void write_rip_text(platform::TextWriter&, std::string_view) {}
}  // namespace nuvik
