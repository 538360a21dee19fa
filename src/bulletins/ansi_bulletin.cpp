#include "bulletins/ansi_bulletin.h"

#include "bulletins/text_chart.h"

namespace nuvik {

void write_ansi_bulletin(platform::TextWriter& out, std::string_view bbs_name,
                         const ColorTable& colors, const CallerTally& tally,
                         const ChartModel& chart, const BulletinText& texts) {
  write_text_chart(out, &colors, bbs_name, tally, chart, texts);
}

}  // namespace nuvik
