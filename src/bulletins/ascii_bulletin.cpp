#include "bulletins/ascii_bulletin.h"

#include "bulletins/text_chart.h"

namespace nuvik {

void write_ascii_bulletin(platform::TextWriter& out, std::string_view bbs_name,
                          const CallerTally& tally, const ChartModel& chart,
                          const BulletinText& texts) {
  write_text_chart(out, nullptr, bbs_name, tally, chart, texts);
}

}  // namespace nuvik
