/*
 * Lays the report out as fixed-width text, section by section: summary, weekday, hour,
 * weekday-by-hour map, node, month, speed and top callers. Tables scale their bars to their own
 * largest row, while shares are taken of the tally's total, so bars compare within one table and
 * shares across tables. Keys, names, dates and the path are cut to their column width before they
 * are written, which keeps lines within kTextColumns.
 */
#include "stats/stats_report_text.h"

#include <algorithm>
#include <array>

#include "stats/stats_rows.h"
#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

constexpr std::size_t kSummaryLabelColumns = 14;  // the summary's values start after them
constexpr std::size_t kLabelColumns = 12;
constexpr std::size_t kCountColumns = 10;
constexpr std::size_t kShareColumns = 6;
constexpr std::size_t kBarColumns = 40;
constexpr std::size_t kNameColumns = 30;
constexpr std::size_t kTopBarColumns = 25;
constexpr std::size_t kRankColumns = 3;
constexpr std::size_t kEighths = 8;
// A title date of eight bytes that are all escaped takes 32 columns: both must fit one line.
constexpr std::size_t kTitleDateColumns = 28;
constexpr std::string_view kIndent = "  ";
// U+2588 FULL BLOCK, then U+2589 to U+258F: seven to one eighths of a cell.
constexpr std::string_view kFullBlock = "\u2588";
// The index is the number of eighths left over after the full blocks. Entry 0 is empty, so a bar
// of whole cells gets nothing added.
constexpr std::array<std::string_view, kEighths> kPartBlocks = {
    "", "\u258F", "\u258E", "\u258D", "\u258C", "\u258B", "\u258A", "\u2589"};
// Shades of the weekday-by-hour map, by quarter of the busiest cell.
constexpr std::array<std::string_view, 5> kShades = {"  ", "\u2591\u2591", "\u2592\u2592",
                                                     "\u2593\u2593", "\u2588\u2588"};
// Indexed by the day number of the tally, with Monday as 0, and not by place on the page.
constexpr std::array<std::string_view, kWeekdays> kShortNames = {"Mon", "Tue", "Wed", "Thu",
                                                                 "Fri", "Sat", "Sun"};

std::string number_text(std::int64_t value) {
  std::string text;
  append_number(text, value);
  return text;
}

// "14.4%": a tenth of a percent, rounded.
std::string share_text(std::int64_t value, std::int64_t total) {
  // Adding half the total rounds to the nearest tenth: 1 of 7 gives (1000 + 3) / 7 = 143, shown as
  // 14.3%. A total of 0 gives 0.0%. Rounded shares need not add up to 100%: three rows of 1 in 3
  // show 33.3% each.
  const std::int64_t tenths = total > 0 ? (value * 1000 + total / 2) / total : 0;
  return number_text(tenths / 10) + "." + number_text(tenths % 10) + "%";
}

// The widths repeat those of bar_row, with the space before each number column counted in: 14, 11
// and 7 columns. A change to one needs the same change in the other.
void heading(std::string& out, std::string_view title) {
  out += '\n';
  append_left(out, title, kIndent.size() + kLabelColumns);
  append_padded(out, "Logons", kCountColumns + 1);
  append_padded(out, "Share", kShareColumns + 1);
  out += '\n';
}

// A full row takes 2 + 12 + 1 + 10 + 1 + 6 + 2 + 40 = 74 columns. The label must already be
// printable and cut to its width.
void bar_row(std::string& out, std::string_view label, std::int64_t value, std::int64_t total,
             std::int64_t most) {
  out += kIndent;
  append_left(out, label, kLabelColumns);
  out += ' ';
  append_padded(out, number_text(value), kCountColumns);
  out += ' ';
  append_padded(out, share_text(value, total), kShareColumns);
  const std::string bar = bar_of(value, most, kBarColumns);
  // Without a bar the gap is left out too, so the line has no spaces at its end.
  if (!bar.empty()) out += "  " + bar;
  out += '\n';
}

void keyed_table(std::string& out, std::string_view title, const std::vector<KeyedCount>& rows,
                 std::int64_t total) {
  heading(out, title);
  std::int64_t most = 0;
  for (const KeyedCount& row : rows) most = std::max(most, row.logons);
  for (const KeyedCount& row : rows) {
    std::string label;
    append_shown_cut(label, row.key, kLabelColumns);
    bar_row(out, label, row.logons, total, most);
  }
  if (rows.empty()) out += "  (none)\n";
}

void weekday_hour_map(std::string& out, const StatsTally& tally) {
  out +=
      "\nWeekday by hour  (\u2591 to 25%, \u2592 to 50%, \u2593 to 75%, \u2588 above: of the "
      "busiest)\n";
  // Six spaces cover the indent, the three-letter day name and the space after it, so the hours
  // stand above their two-column cells.
  out += "      ";
  for (std::size_t hour = 0; hour < kHours; ++hour) {
    out += two_digits(hour);
    if (hour + 1 < kHours) out += ' ';
  }
  out += '\n';
  // One maximum for the whole map, so shades compare across days as well as hours.
  std::int64_t most = 0;
  for (const auto& day : tally.weekday_hour) {
    for (const std::int64_t count : day) most = std::max(most, count);
  }
  for (const std::size_t day : kDisplayOrder) {
    out += kIndent;
    out += kShortNames[day];
    out += ' ';
    for (std::size_t hour = 0; hour < kHours; ++hour) {
      // The division below rounds up: with a busiest cell of 10, a count of 5 gives (20 + 9) / 10
      // = 2 and 6 gives 33 / 10 = 3. Exactly 50% thus keeps the shade that the legend gives it.
      const std::int64_t count = tally.weekday_hour[day][hour];
      // 1 to 4 quarters for a count above 0, so that no logon is lost to the eye.
      const std::size_t shade =
          count <= 0 || most <= 0
              ? 0
              : static_cast<std::size_t>(std::min<std::int64_t>(4, (count * 4 + most - 1) / most));
      out += kShades[shade];
      if (hour + 1 < kHours) out += ' ';
    }
    out += '\n';
  }
}

// A summary line's label, padded to where every value starts.
void label(std::string& out, std::string_view name) {
  append_left(out, name, kSummaryLabelColumns);
}

void summary(std::string& out, const StatsReport& report) {
  const SummaryWords words = summary_words(report);
  label(out, kLogLabel);
  append_shown_cut(out, report.log_path, kTextColumns - kSummaryLabelColumns);
  out += '\n';
  label(out, kLogonsLabel);
  out += words.logons + '\n';
  // The widest case fills the line exactly: 14 for the label, 5 for "from ", 28, 4 for " to " and
  // 28 make 79. Longer words here need a smaller kTitleDateColumns.
  label(out, kBulletinLabel);
  out += "from ";
  append_shown_cut(out, report.from_date.view(), kTitleDateColumns);
  out += " to ";
  append_shown_cut(out, report.to_date.view(), kTitleDateColumns);
  out += '\n';
  label(out, kRecordDatesLabel);
  out += words.record_dates + '\n';
  if (!words.window.empty()) {
    label(out, kWindowLabel);
    out += words.window + '\n';
  }
  label(out, kBusiestLabel);
  out += words.busiest + '\n';
}

void top_table(std::string& out, const StatsReport& report) {
  // The heading gives the number asked for, which can be more than the rows below it.
  out += "\nTop " + number_text(static_cast<std::int64_t>(report.top_asked)) + " callers";
  if (!report.top_exact) out += " (" + std::string(kApproximateTopNote) + ")";
  out += '\n';
  // The largest count is searched for, so the bars do not depend on the order of the callers.
  std::int64_t most = 0;
  for (const RankedCaller& caller : report.top) most = std::max(most, caller.logons);
  for (std::size_t k = 0; k < report.top.size(); ++k) {
    out += kIndent;
    // The rank is the place in the list, so callers with equal counts still get different numbers.
    append_padded(out, number_text(static_cast<std::int64_t>(k + 1)), kRankColumns);
    out += "  ";
    std::string name;
    append_shown_cut(name, report.top[k].name, kNameColumns);
    append_left(out, name, kNameColumns);
    out += ' ';
    append_padded(out, number_text(report.top[k].logons), kCountColumns);
    out += "  " + bar_of(report.top[k].logons, most, kTopBarColumns);
    out += '\n';
  }
  if (report.top.empty()) out += "  (none)\n";
}

}  // namespace

// Each block is three bytes in UTF-8, so the size of the result is not its width; the rows put the
// bar last and never pad it.
std::string bar_of(std::int64_t value, std::int64_t most, std::size_t columns) {
  if (value <= 0 || most <= 0) return {};
  const auto cells = static_cast<std::int64_t>(columns * kEighths);
  // Rounds to the nearest eighth: 1 of 3 in 40 cells gives (320 + 1) / 3 = 107, which is 13 full
  // blocks and three eighths. 1 of 1000 rounds to 0 and is raised to 1. A value above `most`
  // counts as `most`.
  const std::int64_t eighths =
      std::clamp<std::int64_t>((std::min(value, most) * cells + most / 2) / most, 1, cells);
  std::string bar;
  for (std::int64_t k = 0; k < eighths / 8; ++k) bar += kFullBlock;
  bar += kPartBlocks[static_cast<std::size_t>(eighths % 8)];
  return bar;
}

std::string text_report(const StatsReport& report) {
  const StatsTally& tally = *report.tally;
  std::string out;
  summary(out, report);
  keyed_table(out, "Weekday", weekday_rows(tally), tally.total);
  heading(out, "Hour");
  const std::int64_t most_hour = *std::max_element(tally.hour.begin(), tally.hour.end());
  // Hours without a logon keep their row, so the table has the same shape for any log.
  for (std::size_t hour = 0; hour < kHours; ++hour) {
    bar_row(out, two_digits(hour), tally.hour[hour], tally.total, most_hour);
  }
  if (tally.hour_unknown != 0) {
    // The unknown count is not part of most_hour; if it is larger, its bar just fills the width.
    bar_row(out, kUnknownKey, tally.hour_unknown, tally.total, most_hour);
  }
  weekday_hour_map(out, tally);
  keyed_table(out, "Node", node_rows(tally), tally.total);
  keyed_table(out, "Month", month_rows(tally), tally.total);
  keyed_table(out, "Speed", speed_rows(tally), tally.total);
  top_table(out, report);
  return out;
}

}  // namespace nuvik::stats
