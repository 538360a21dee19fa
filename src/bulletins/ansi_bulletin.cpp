#include "bulletins/ansi_bulletin.h"

#include "bulletins/text_chart.h"

namespace nuvik {

void write_ansi_bulletin(RunSettings& settings, const ColorTable& colors, const CallerTally& tally,
                         const ChartModel& chart, const BulletinText& texts) {
  // The run opens the stream before it enables the bulletin; a missing one writes nothing.
  if (settings.ansi_stream == nullptr) return;
  write_text_chart(*settings.ansi_stream, &colors, settings.bbs_name.view(), tally, chart, texts);
}

}  // namespace nuvik
