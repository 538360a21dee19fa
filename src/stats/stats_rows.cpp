#include "stats/stats_rows.h"

#include <algorithm>

#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

std::string number_key(std::int64_t value) {
  std::string key;
  append_number(key, value);
  return key;
}

}  // namespace

std::vector<KeyedCount> weekday_rows(const StatsTally& tally) {
  std::vector<KeyedCount> rows;
  for (const std::size_t day : kDisplayOrder) {
    rows.push_back({std::string(kWeekdayNames[day]), tally.weekday[day]});
  }
  return rows;
}

std::vector<KeyedCount> node_rows(const StatsTally& tally) {
  std::vector<KeyedCount> rows;
  for (std::size_t node = 0; node < tally.node.size(); ++node) {
    if (tally.node[node] != 0) {
      rows.push_back({number_key(static_cast<std::int64_t>(node)), tally.node[node]});
    }
  }
  if (tally.node_unknown != 0) rows.push_back({std::string(kUnknownKey), tally.node_unknown});
  return rows;
}

std::vector<KeyedCount> month_rows(const StatsTally& tally) {
  std::vector<KeyedCount> rows;
  for (std::size_t month = 0; month < tally.month.size(); ++month) {
    if (tally.month[month] == 0) continue;
    const auto text = iso_month_text(static_cast<int>(month));
    rows.push_back({std::string(text.data(), text.size()), tally.month[month]});
  }
  if (tally.month_unknown != 0) rows.push_back({std::string(kUnknownKey), tally.month_unknown});
  return rows;
}

std::vector<KeyedCount> speed_rows(const StatsTally& tally) {
  std::vector<SpeedCount> speeds(
      tally.speeds.begin(), tally.speeds.begin() + static_cast<std::ptrdiff_t>(tally.speed_count));
  std::sort(speeds.begin(), speeds.end(),
            [](const SpeedCount& a, const SpeedCount& b) { return a.baud < b.baud; });
  std::vector<KeyedCount> rows;
  for (const SpeedCount& speed : speeds) {
    rows.push_back({number_key(static_cast<std::int64_t>(speed.baud)), speed.logons});
  }
  rows.push_back({std::string(kLocalKey), tally.local});
  if (tally.speed_unknown != 0) rows.push_back({std::string(kUnknownKey), tally.speed_unknown});
  return rows;
}

}  // namespace nuvik::stats
