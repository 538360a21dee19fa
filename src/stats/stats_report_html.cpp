#include "stats/stats_report_html.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/path_parts.h"
#include "stats/stats_options.h"
#include "stats/stats_rows.h"
#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

// The page is well-formed XML as well as HTML5 (every element closed, every attribute quoted),
// so that any XML tool can read its tables too. The charts' classes are styled here, never in a
// style attribute, so the page keeps its look under a policy that allows this one style sheet.
// The policy in the page itself lets nothing else in: no script, no fetch of any kind.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\" />\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
    "'unsafe-inline'; base-uri 'none'; form-action 'none'\" />\n"
    "<meta name=\"color-scheme\" content=\"light dark\" />\n";

constexpr std::string_view kStyle =
    "<style>\n"
    ":root { color-scheme: light dark; --bg: #ffffff; --fg: #1d232a; --muted: #566270;"
    " --bar: #2563a8; --grid: #d5dbe1; --empty: #edf0f3; --line: #c9d0d8; --stripe: #f4f6f8; }\n"
    "@media (prefers-color-scheme: dark) {\n"
    "  :root { --bg: #14171b; --fg: #e4e8ec; --muted: #9ba6b2; --bar: #6ea8ee; --grid: #343b44;"
    " --empty: #22282f; --line: #3a424c; --stripe: #1b1f24; }\n"
    "}\n"
    "* { box-sizing: border-box; }\n"
    "body { margin: 0 auto; max-width: 72rem; padding: 1rem 1.25rem 2rem; background: var(--bg);"
    " color: var(--fg); font: 1rem/1.45 system-ui, sans-serif; }\n"
    "h1 { font-size: 1.75rem; margin: 0.5rem 0 1rem; }\n"
    "h2 { font-size: 1.25rem; margin: 2rem 0 0.75rem; padding-bottom: 0.25rem;"
    " border-bottom: 1px solid var(--line); }\n"
    "dl { display: grid; grid-template-columns: max-content 1fr; gap: 0.25rem 1.5rem;"
    " margin: 0; }\n"
    "dt { color: var(--muted); }\n"
    "dd { margin: 0; }\n"
    ".pair { display: grid; grid-template-columns: minmax(0, 1fr) auto; gap: 1.5rem;"
    " align-items: start; }\n"
    ".pair > svg { position: sticky; top: 1rem; }\n"
    "@media (max-width: 48rem) { .pair { grid-template-columns: minmax(0, 1fr); } }\n"
    "svg { display: block; width: 100%; height: auto; }\n"
    "svg text { font-size: 12px; fill: var(--muted); }\n"
    "svg .value { fill: var(--fg); text-anchor: middle; }\n"
    "svg .label { text-anchor: middle; }\n"
    "svg .scale { text-anchor: end; }\n"
    ".grid { stroke: var(--grid); stroke-width: 1; }\n"
    ".bar, .c1, .c2, .c3, .c4, .c5, .c6, .c7, .c8 { fill: var(--bar); }\n"
    ".c0 { fill: var(--empty); }\n"
    ".c1 { fill-opacity: 0.125; } .c2 { fill-opacity: 0.25; } .c3 { fill-opacity: 0.375; }\n"
    ".c4 { fill-opacity: 0.5; } .c5 { fill-opacity: 0.625; } .c6 { fill-opacity: 0.75; }\n"
    ".c7 { fill-opacity: 0.875; }\n"
    "table { border-collapse: collapse; font-size: 0.9375rem; font-variant-numeric: tabular-nums; "
    "}\n"
    "caption { caption-side: top; text-align: left; color: var(--muted);"
    " padding-bottom: 0.25rem; }\n"
    "th, td { padding: 0.1rem 0.6rem; border-bottom: 1px solid var(--line); }\n"
    "th { text-align: left; font-weight: 600; }\n"
    "thead th { color: var(--muted); }\n"
    "td { text-align: right; }\n"
    "tbody tr:nth-child(even) { background: var(--stripe); }\n"
    ".wide { overflow-x: auto; }\n"
    ".wide th, .wide td { padding: 0.15rem 0.3rem; }\n"
    ".side { display: flex; flex-wrap: wrap; gap: 0 4rem; }\n"
    ".none { color: var(--muted); }\n"
    "footer { margin-top: 2.5rem; color: var(--muted); font-size: 0.875rem; }\n"
    "@media print {\n"
    "  :root { --bg: #ffffff; --fg: #000000; --muted: #333333; --bar: #555555; --grid: #bbbbbb;"
    " --empty: #eeeeee; --line: #999999; --stripe: #ffffff; }\n"
    "  body { max-width: none; padding: 0; font-size: 10pt; }\n"
    "  section { break-inside: avoid; }\n"
    "  h2 { break-after: avoid; }\n"
    "  .wide { overflow: visible; }\n"
    "  .pair > svg { position: static; }\n"
    "}\n"
    "</style>\n";

// Chart geometry, in tenths of the pictures' own units: every coordinate is a whole number, the
// same on every machine. A chart is kChartWidth wide; the page scales it to its width.
constexpr std::int64_t kChartWidth = 7200;
constexpr std::int64_t kBarChartHeight = 2400;
constexpr std::int64_t kPlotLeft = 560;    // the scale's numbers stand left of it
constexpr std::int64_t kPlotRight = 7120;  //
constexpr std::int64_t kPlotTop = 200;     // room for the number over the highest bar
constexpr std::int64_t kBaseline = 2080;   // the labels go below it
constexpr std::int64_t kLabelDrop = 170;   // from the baseline to a label's baseline
constexpr std::int64_t kValueRise = 50;    // from a bar's top to its number's baseline
constexpr std::int64_t kTextShift = 40;    // a scale number's baseline under its line
constexpr std::int64_t kScaleGap = 60;     // between a scale number and the plot
constexpr std::int64_t kBarPercent = 70;   // of its slot
constexpr std::int64_t kWidestBar = 700;   // a chart of a few bars keeps them bars
constexpr std::int64_t kScaleSteps = 4;    // at most, from 0 to the top of the scale
// What a 12-unit text takes, generously: a label or number is shown only where it fits.
constexpr std::int64_t kCharWidth = 70;
constexpr std::int64_t kTextGap = 60;

// The heat map: hours across, weekdays down, shaded in eighths of the busiest cell.
constexpr std::int64_t kHeatLeft = 480;
constexpr std::int64_t kHeatTop = 240;
constexpr std::int64_t kCellWidth = 276;  // 24 of them between the left side and the edge
constexpr std::int64_t kCellHeight = 260;
constexpr std::int64_t kCellGap = 20;
constexpr std::int64_t kShades = 8;
constexpr std::int64_t kLegendTop = kHeatTop + kWeekdays * kCellHeight + 160;
constexpr std::int64_t kLegendCell = 200;
constexpr std::int64_t kHeatHeight = kLegendTop + kLegendCell + 80;
static_assert(kHeatLeft + kHours * kCellWidth <= kChartWidth);

constexpr std::size_t kShortName = 3;  // "Sun" for Sunday
constexpr std::string_view kDefaultHeading = "Callers log";

std::string number_text(std::int64_t value) {
  std::string text;
  append_number(text, value);
  return text;
}

// A coordinate in tenths: "123.4", or "123" when whole.
void append_tenths(std::string& out, std::int64_t tenths) {
  append_number(out, tenths / 10);
  if (tenths % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
  }
}

void attribute(std::string& out, std::string_view name, std::int64_t tenths) {
  out += ' ';
  out += name;
  out += "=\"";
  append_tenths(out, tenths);
  out += '"';
}

// A rectangle of `shape` class with `tip` as its tooltip.
void rect(std::string& out, std::string_view shape, std::int64_t x, std::int64_t y,
          std::int64_t width, std::int64_t height, std::string_view tip) {
  out += "<rect class=\"";
  out += shape;
  out += '"';
  attribute(out, "x", x);
  attribute(out, "y", y);
  attribute(out, "width", width);
  attribute(out, "height", height);
  if (tip.empty()) {
    out += " />";
  } else {
    out += "><title>";
    append_html_text(out, tip);
    out += "</title></rect>";
  }
}

void text(std::string& out, std::string_view kind, std::int64_t x, std::int64_t y,
          std::string_view words) {
  out += "<text class=\"";
  out += kind;
  out += '"';
  attribute(out, "x", x);
  attribute(out, "y", y);
  out += '>';
  append_html_text(out, words);
  out += "</text>";
}

void svg_start(std::string& out, std::int64_t height, std::string_view label) {
  out += "<svg viewBox=\"0 0 ";
  append_tenths(out, kChartWidth);
  out += ' ';
  append_tenths(out, height);
  out += "\" role=\"img\" aria-label=\"";
  out += label;
  out += "\">\n";
}

// The step of a scale from 0 that reaches `most` in at most kScaleSteps steps of 1, 2 or 5
// times a power of ten; 1 for nothing to show.
std::int64_t scale_step(std::int64_t most) {
  const std::int64_t least = (most + kScaleSteps - 1) / kScaleSteps;
  for (std::int64_t power = 1;; power *= 10) {
    for (const std::int64_t times : {1, 2, 5}) {
      if (power * times >= least) return power * times;
    }
  }
}

struct Bar {
  std::string label;
  std::int64_t value = 0;
  std::string tip;  // what the tooltip names; the label when empty
};

std::int64_t text_width(std::size_t chars) {
  return static_cast<std::int64_t>(chars) * kCharWidth + kTextGap;
}

// A bar chart: a scale with its lines, a bar per value with its number as a tooltip (and over
// it where it fits), the labels below (every one that has room: every k-th of many).
void bar_chart(std::string& out, std::string_view label, const std::vector<Bar>& bars) {
  svg_start(out, kBarChartHeight, label);
  std::int64_t most = 0;
  std::size_t widest = 1;
  for (const Bar& bar : bars) {
    most = std::max(most, bar.value);
    widest = std::max(widest, bar.label.size());
  }
  const std::int64_t step = scale_step(most);
  const std::int64_t top = std::max<std::int64_t>(1, (most + step - 1) / step) * step;
  const std::int64_t height = kBaseline - kPlotTop;
  for (std::int64_t mark = 0; mark <= top; mark += step) {
    const std::int64_t y = kBaseline - mark * height / top;
    out += "<line class=\"grid\"";
    attribute(out, "x1", kPlotLeft);
    attribute(out, "y1", y);
    attribute(out, "x2", kPlotRight);
    attribute(out, "y2", y);
    out += " />";
    text(out, "scale", kPlotLeft - kScaleGap, y + kTextShift, number_text(mark));
    out += '\n';
  }
  const auto count = static_cast<std::int64_t>(std::max<std::size_t>(1, bars.size()));
  const std::int64_t slot = std::max<std::int64_t>(1, (kPlotRight - kPlotLeft) / count);
  const std::int64_t width = std::min(kWidestBar, slot * kBarPercent / 100);
  // Every k-th label, k as small as gives each its room: the widest, and no more than a slot.
  const std::int64_t every = std::max<std::int64_t>(1, (text_width(widest) + slot - 1) / slot);
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const Bar& bar = bars[k];
    const std::int64_t left = kPlotLeft + static_cast<std::int64_t>(k) * slot;
    const std::int64_t middle = left + slot / 2;
    const std::string number = number_text(bar.value);
    if (bar.value > 0) {
      const std::int64_t bar_height = std::max<std::int64_t>(1, bar.value * height / top);
      rect(out, "bar", middle - width / 2, kBaseline - bar_height, width, bar_height,
           (bar.tip.empty() ? bar.label : bar.tip) + ": " + number);
      if (text_width(number.size()) <= slot) {
        text(out, "value", middle, kBaseline - bar_height - kValueRise, number);
      }
    }
    if (static_cast<std::int64_t>(k) % every == 0) {
      text(out, "label", middle, kBaseline + kLabelDrop, bar.label);
    }
    out += '\n';
  }
  out += "</svg>\n";
}

// Headings and captions are our own words: no escaping needed, none done.
void table_start(std::string& out, std::string_view id, std::string_view caption,
                 std::string_view note = {}) {
  out += "<table id=\"";
  out += id;
  out += "\">\n<caption>";
  out += caption;
  if (!note.empty()) {
    out += " (";
    out += note;
    out += ')';
  }
  out += "</caption>\n";
}

void head_cells(std::string& out, const std::vector<std::string_view>& headings) {
  out += "<thead><tr>";
  for (const std::string_view heading : headings) {
    out += "<th scope=\"col\">";
    out += heading;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
}

void row_heading(std::string& out, std::string_view words) {
  out += "<th scope=\"row\">";
  append_html_text(out, words);
  out += "</th>";
}

void number_cell(std::string& out, std::int64_t value) {
  out += "<td>";
  append_number(out, value);
  out += "</td>";
}

void keyed_table(std::string& out, std::string_view id, std::string_view caption,
                 std::string_view key_heading, const std::vector<KeyedCount>& rows) {
  table_start(out, id, caption);
  head_cells(out, {key_heading, "Logons"});
  for (const KeyedCount& row : rows) {
    out += "<tr>";
    row_heading(out, row.key);
    number_cell(out, row.logons);
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

std::vector<Bar> bars_of(const std::vector<KeyedCount>& rows) {
  std::vector<Bar> bars;
  for (const KeyedCount& row : rows) bars.push_back({row.key, row.logons, {}});
  return bars;
}

void section_start(std::string& out, std::string_view heading) {
  out += "<section>\n<h2>";
  out += heading;
  out += "</h2>\n";
}

void no_logons(std::string& out) { out += "<p class=\"none\">No logons.</p>\n"; }

// A chart of keyed rows and their table beside it (below it on a narrow screen).
void chart_and_table(std::string& out, std::string_view heading, std::string_view chart_label,
                     std::string_view id, std::string_view caption, std::string_view key_heading,
                     const std::vector<KeyedCount>& rows) {
  section_start(out, heading);
  out += "<div class=\"pair\">\n";
  if (rows.empty()) {
    no_logons(out);
  } else {
    bar_chart(out, chart_label, bars_of(rows));
  }
  keyed_table(out, id, caption, key_heading, rows);
  out += "</div>\n</section>\n";
}

void summary(std::string& out, const StatsReport& report) {
  const SummaryWords words = summary_words(report);
  const auto line = [&](std::string_view label, std::string_view value) {
    out += "<dt>";
    out += label;
    out += "</dt><dd>";
    out += value;
    out += "</dd>\n";
  };
  out += "<section>\n<h2>Summary</h2>\n<dl>\n";
  line(kLogonsLabel, words.logons);
  std::string dates = "from ";
  append_html_text(dates, report.from_date.view());
  dates += " to ";
  append_html_text(dates, report.to_date.view());
  line(kBulletinLabel, dates);
  line(kRecordDatesLabel, words.record_dates);
  if (!words.window.empty()) line(kWindowLabel, words.window);
  line(kBusiestLabel, words.busiest);
  out += "</dl>\n</section>\n";
}

// An hour as the summary names it: "20:00-20:59".
std::string hour_span(std::size_t hour) {
  return two_digits(hour) + ":00-" + two_digits(hour) + ":59";
}

void hour_section(std::string& out, const StatsTally& tally) {
  std::vector<KeyedCount> rows;
  std::vector<Bar> bars;
  for (std::size_t hour = 0; hour < kHours; ++hour) {
    rows.push_back({two_digits(hour), tally.hour[hour]});
    bars.push_back({two_digits(hour), tally.hour[hour], hour_span(hour)});
  }
  section_start(out, "Hour of day");
  out += "<div class=\"pair\">\n";
  bar_chart(out, "Bar chart of the logons per hour of the day", bars);
  // Logons without a readable hour have no bar, but a row: the table adds up to the total.
  if (tally.hour_unknown != 0) rows.push_back({std::string(kUnknownKey), tally.hour_unknown});
  keyed_table(out, "hour", "Logons per hour", "Hour", rows);
  out += "</div>\n</section>\n";
}

// The shade of a cell: 0 for none, else 1 to kShades eighths of the busiest cell, rounded up so
// that a single logon still shows.
std::int64_t shade_of(std::int64_t count, std::int64_t most) {
  if (count <= 0 || most <= 0) return 0;
  return std::min(kShades, (count * kShades + most - 1) / most);
}

void heat_map(std::string& out, const StatsTally& tally) {
  std::int64_t most = 0;
  for (const auto& day : tally.weekday_hour) {
    for (const std::int64_t count : day) most = std::max(most, count);
  }
  svg_start(out, kHeatHeight, "Heat map of the logons per weekday and hour");
  for (std::size_t hour = 0; hour < kHours; ++hour) {
    text(out, "label", kHeatLeft + static_cast<std::int64_t>(hour) * kCellWidth + kCellWidth / 2,
         kHeatTop - kLabelDrop / 2, two_digits(hour));
  }
  out += '\n';
  for (std::size_t row = 0; row < kDisplayOrder.size(); ++row) {
    const std::size_t day = kDisplayOrder[row];
    const std::int64_t y = kHeatTop + static_cast<std::int64_t>(row) * kCellHeight;
    text(out, "scale", kHeatLeft - kScaleGap, y + kCellHeight / 2 + kTextShift,
         kWeekdayNames[day].substr(0, kShortName));
    for (std::size_t hour = 0; hour < kHours; ++hour) {
      const std::int64_t count = tally.weekday_hour[day][hour];
      const std::string shade = "c" + number_text(shade_of(count, most));
      const std::string tip =
          std::string(kWeekdayNames[day]) + " " + hour_span(hour) + ": " + number_text(count);
      rect(out, shade, kHeatLeft + static_cast<std::int64_t>(hour) * kCellWidth, y,
           kCellWidth - kCellGap, kCellHeight - kCellGap, tip);
    }
    out += '\n';
  }
  // The legend: none, then each eighth, up to the busiest cell's count.
  text(out, "scale", kHeatLeft - kScaleGap, kLegendTop + kLegendCell / 2 + kTextShift, "0");
  for (std::int64_t shade = 0; shade <= kShades; ++shade) {
    rect(out, "c" + number_text(shade), kHeatLeft + shade * kLegendCell, kLegendTop,
         kLegendCell - kCellGap, kLegendCell - kCellGap, {});
  }
  out += "<text class=\"legend\"";
  attribute(out, "x", kHeatLeft + (kShades + 1) * kLegendCell + kScaleGap);
  attribute(out, "y", kLegendTop + kLegendCell / 2 + kTextShift);
  out += '>';
  append_number(out, most);
  out += " (the busiest hour of a weekday)</text>\n</svg>\n";
}

void weekday_hour_section(std::string& out, const StatsTally& tally) {
  section_start(out, "Weekday by hour");
  heat_map(out, tally);
  out +=
      "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-label=\"Logons per weekday and "
      "hour\">\n";
  table_start(out, "weekday-hour", "Logons per weekday and hour");
  std::vector<std::string> hours;
  std::vector<std::string_view> headings = {"Weekday"};
  for (std::size_t hour = 0; hour < kHours; ++hour) hours.push_back(two_digits(hour));
  for (const std::string& hour : hours) headings.push_back(hour);
  head_cells(out, headings);
  for (const std::size_t day : kDisplayOrder) {
    out += "<tr>";
    row_heading(out, kWeekdayNames[day]);
    for (const std::int64_t count : tally.weekday_hour[day]) number_cell(out, count);
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n</div>\n</section>\n";
}

void top_section(std::string& out, const StatsReport& report) {
  const std::string count = number_text(static_cast<std::int64_t>(report.top_asked));
  section_start(out, "Top callers");
  table_start(out, "top", "The " + count + " callers with the most logons",
              report.top_exact ? std::string_view{} : kApproximateTopNote);
  head_cells(out, {"Rank", "Caller", "Logons"});
  for (std::size_t k = 0; k < report.top.size(); ++k) {
    out += "<tr>";
    number_cell(out, static_cast<std::int64_t>(k + 1));
    row_heading(out, report.top[k].name);
    number_cell(out, report.top[k].logons);
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n</section>\n";
}

}  // namespace

std::string html_report(const StatsReport& report, std::string_view title) {
  const StatsTally& tally = *report.tally;
  std::string heading;
  if (title.empty()) {
    heading = std::string(kDefaultHeading) + " ";
    append_html_text(heading, platform::name_of(report.log_path));
  } else {
    append_html_text(heading, title);
  }
  std::string out(kHead);
  out += "<title>" + heading + "</title>\n";
  out += kStyle;
  out += "</head>\n<body>\n<header><h1>" + heading + "</h1></header>\n<main>\n";
  summary(out, report);
  const std::vector<KeyedCount> weekdays = weekday_rows(tally);
  chart_and_table(out, "Day of week", "Bar chart of the logons per weekday, Sunday first",
                  "weekday", "Logons per weekday", "Weekday", weekdays);
  hour_section(out, tally);
  weekday_hour_section(out, tally);
  chart_and_table(out, "Months", "Bar chart of the logons per month", "month", "Logons per month",
                  "Month", month_rows(tally));
  out += "<div class=\"side\">\n";  // two short tables side by side
  section_start(out, "Nodes");
  keyed_table(out, "node", "Logons per node", "Node", node_rows(tally));
  out += "</section>\n";
  section_start(out, "Connection speeds");
  keyed_table(out, "speed", "Logons per speed", "Baud", speed_rows(tally));
  out += "</section>\n</div>\n";
  top_section(out, report);
  out += "</main>\n<footer><p>Made by ";
  out += kProgram;
  out += ' ';
  out += kStatsVersion;
  out += " from ";
  append_html_text(out, platform::name_of(report.log_path));
  out += ".</p></footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace nuvik::stats
