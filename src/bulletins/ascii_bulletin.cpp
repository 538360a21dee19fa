#include "bulletins/ascii_bulletin.h"

#include "bulletins/text_chart.h"

namespace nuvik {

void write_ascii_bulletin(RunSettings& settings, const CallerTally& tally, const ChartModel& chart,
                          const BulletinText& texts) {
  // The run opens the stream before it enables the bulletin; a missing one writes nothing.
  if (settings.ascii_stream == nullptr) return;
  write_text_chart(*settings.ascii_stream, nullptr, settings.bbs_name.view(), tally, chart, texts);
}

}  // namespace nuvik
