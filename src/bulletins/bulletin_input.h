// What every bulletin form is written from: the records of one run, filled before the writers
// run and only read by them. No code.
#pragma once

#include <string_view>

#include "analysis/caller_tally.h"
#include "analysis/chart_model.h"
#include "run/color_table.h"

namespace nuvik {

struct BulletinInput {
  std::string_view bbs_name;
  const ColorTable& colors;  // SGR numbers; the RIP writer converts a copy of its own
  const CallerTally& tally;
  const ChartModel& chart;
  const BulletinText& texts;  // header and footer
};

}  // namespace nuvik
