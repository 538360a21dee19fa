/*
 * Turns the counters of a tally into labelled rows and summary phrases, so that report writers
 * share the same names, order and choice of rows. Weekdays are all listed, while nodes and months
 * with a count of 0 are left out. Logons whose node, month or speed is unknown go into a last row,
 * present only when there are some.
 */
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

// The index in the tally is the node number, so the rows come out in rising order.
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
    // The month text is built from data and size, so it needs no ending zero byte.
    rows.push_back({std::string(text.data(), text.size()), tally.month[month]});
  }
  if (tally.month_unknown != 0) rows.push_back({std::string(kUnknownKey), tally.month_unknown});
  return rows;
}

std::string two_digits(std::size_t value) {
  // Keeps the last two digits only: 7 gives "07", but 123 would give "23", so values must stay
  // below 100.
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

SummaryWords summary_words(const StatsReport& report) {
  const StatsTally& tally = *report.tally;
  SummaryWords words;
  words.logons = number_key(tally.total);
  // With local logons left out, the phrase says so and gives no number for them.
  words.logons += report.local_counted ? " (" + number_key(tally.local) + " local)"
                                       : std::string(" (local logons left out)");
  // first_day alone decides: when it is a real day, last_day is taken to be one as well.
  words.record_dates = tally.first_day == kNoDay
                           ? std::string("no real date")
                           : iso_day(tally.first_day) + " to " + iso_day(tally.last_day);
  if (tally.window.active) {
    // An active window without days still gets a phrase, since an empty string stands for no
    // window at all.
    words.window = keeps_no_day(tally.window)
                       ? std::string("empty (the log has no real record date)")
                       : iso_day(tally.window.first_day) + " to " + iso_day(tally.window.last_day);
  }
  if (report.busiest_weekday < 0) {
    words.busiest = "no logon";
  } else {
    const auto day = static_cast<std::size_t>(report.busiest_weekday);
    words.busiest = std::string(kWeekdayNames[day]) + " (" + number_key(tally.weekday[day]) + ")";
  }
  // The hour is added only if there is a busiest one, as in "Friday (12), 21:00-21:59 (5)".
  if (report.busiest_hour >= 0) {
    const auto hour = static_cast<std::size_t>(report.busiest_hour);
    words.busiest += ", " + two_digits(hour) + ":00-" + two_digits(hour) + ":59 (" +
                     number_key(tally.hour[hour]) + ")";
  }
  return words;
}

std::vector<KeyedCount> speed_rows(const StatsTally& tally) {
  // Only the first speed_count entries are in use. They are copied because the tally is const and
  // sorting must not touch it.
  std::vector<SpeedCount> speeds(
      tally.speeds.begin(), tally.speeds.begin() + static_cast<std::ptrdiff_t>(tally.speed_count));
  // Sorted as numbers, before they become text; as text, "14400" would come before "2400".
  std::sort(speeds.begin(), speeds.end(),
            [](const SpeedCount& a, const SpeedCount& b) { return a.baud < b.baud; });
  std::vector<KeyedCount> rows;
  for (const SpeedCount& speed : speeds) {
    rows.push_back({number_key(static_cast<std::int64_t>(speed.baud)), speed.logons});
  }
  // The local row is added even at 0, so this list is never empty.
  rows.push_back({std::string(kLocalKey), tally.local});
  if (tally.speed_unknown != 0) rows.push_back({std::string(kUnknownKey), tally.speed_unknown});
  return rows;
}

}  // namespace nuvik::stats
