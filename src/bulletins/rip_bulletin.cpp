#include "bulletins/rip_bulletin.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bulletins/palette.h"

namespace nuvik {
namespace {

using platform::TextWriter;
using platform::write_char;
using platform::write_hex2;
using platform::write_text;

constexpr char kRipEscape = '\\';
// The hot-key underline of the mouse buttons is the bright form of the panel color.
constexpr std::int16_t kBrightOffset = 8;

// Line A: clear the scene, the text window below the panel, solid one-pixel lines, and the
// panel itself in the background color; then the frame color for lines B to D.
constexpr std::string_view kPanelStart = "!|1K|*|w0010271610|W00|=00000001|S01";
constexpr std::string_view kPanelBar = "|B0A0GHI6O|c";

// Line B: the frame, the title and name bands, the six column lines and the bottom tick.
constexpr std::string_view kFrameLine =
    "!|L1O0OH80O|LH80OH85S|LH85S1O5S|L1O5S1O0O|L1O1KH81K|L1O54H854|Y00000100|L3M5S3M1K"
    "|L5K5S5K1K|L7S5S7S1K|LAK5SAK1K|LD25SD21K|LF05SF01K|L1E4W1O4W";
// Line C: the other fourteen scale ticks, top row first.
constexpr std::string_view kTickLine =
    "!|L1E4O1O4O|L1E4G1O4G|L1E481O48|L1E401O40|L1E3S1O3S|L1E3K1O3K|L1E3C1O3C|L1E341O34"
    "|L1E2W1O2W|L1E2O1O2O|L1E2G1O2G|L1E281O28|L1E201O20|L1E1S1O1S";
// Line D: the fixed scale labels, 150 down to 10; they never follow the busiest day.
constexpr std::string_view kLabelLine =
    "!|@0K1S150|@0K20140|@0K28130|@0K2G120|@0K2O110|@0K2W100|@0K34 90|@0K3C 80|@0K3K 70"
    "|@0K3S 60|@0K40 50|@0K48 40|@0K4G 30|@0K4O 20|@0K4W 10";

// Line E: a plain button style in the title color on the panel color, and two unclickable
// buttons that carry the title lines as their labels.
constexpr std::string_view kTitleStyle = "!|1B000002007403";
constexpr std::string_view kTitleStyleMiddle = "000F08";
constexpr std::string_view kTitleStyleEnd = "00000F07000000";
constexpr std::string_view kDateButton = "|1U1Y0WGY140000<>";
constexpr std::string_view kTotalButton = "<>|1U1Y14GY1C0000<>";
constexpr std::string_view kButtonEnd = "<>";

// Line F: clickable buttons in the same colors that send CR, "S" and "N".
constexpr std::string_view kMouseStyle = "!|1B00000200ZM03";
constexpr std::string_view kMouseStyleMiddle = "000F08";
constexpr std::string_view kMouseStyleUnderline = "0002";
constexpr std::string_view kMouseStyleEnd =
    "07000000|1U28604Q6G1X20<><E>nter<>^M|1U7I60A06G2B00<><S>top<>S"
    "|1UCS60FA6G2600<><N>on-Stop<>N";

// Day lines and line G open with a drawing color.
constexpr std::string_view kColorLineStart = "!|c";
// Line G: outlines of the three mouse buttons in the frame color, then the end of the scene.
constexpr std::string_view kOutlines =
    "|L2860286G|L286G4Q6G|L4Q6G4Q60|L4Q602860|L7I607I6G|L7I6GA06G|LA06GA060|LA0607I60"
    "|LCS60CS6G|LCS6GFA6G|LFA6GFA60|LFA60CS60|#|#|#";

// The fixed scale: one text row per cell, top row (cell 14) first, as base-36 y digits.
constexpr std::array<std::string_view, kShownCells> kRowDigits = {
    "1S", "20", "28", "2G", "2O", "2W", "34", "3C", "3K", "3S", "40", "48", "4G", "4O", "4W"};

constexpr int kDays = 7;
// One day line, Sunday first: where its bar stands (base-36 x) and the text command that puts
// its name in the band of day names (base-36 x and y).
struct DayLine {
  std::string_view bar_x;
  std::string_view name_at;
};
constexpr std::array<DayLine, kDays> kDayLines = {{
    {"28", "@1Y5C"},
    {"46", "@3W5C"},
    {"6E", "@5U5C"},
    {"8W", "@825C"},
    {"BE", "@AU5C"},
    {"DM", "@DC5C"},
    {"FU", "@FA5C"},
}};

std::int16_t entry(const ColorTable& colors, std::size_t k) { return colors.entries[k]; }

void write_panel(TextWriter& out, const ColorTable& colors) {
  write_text(out, kPanelStart);
  write_hex2(out, entry(colors, kBackground));
  write_text(out, kPanelBar);
  write_hex2(out, entry(colors, kFrameForeground));
  write_char(out, '\n');
}

void write_fixed_line(TextWriter& out, std::string_view line) {
  write_text(out, line);
  write_char(out, '\n');
}

void write_titles(TextWriter& out, const ColorTable& colors, std::string_view bbs_name,
                  const CallerTally& tally) {
  write_text(out, kTitleStyle);
  write_hex2(out, entry(colors, kTitleForeground));
  write_text(out, kTitleStyleMiddle);
  write_hex2(out, entry(colors, kBackground));
  write_text(out, kTitleStyleEnd);
  write_text(out, kDateButton);
  write_text(out, kDateTitleText);
  write_rip_text(out, tally.from_date.view());
  write_text(out, kDateJoinText);
  write_rip_text(out, tally.to_date.view());
  write_text(out, kTotalButton);
  platform::write_decimal(out, tally.total);
  write_text(out, kTotalTitleText);
  write_rip_text(out, bbs_name);
  write_text(out, kButtonEnd);
  write_char(out, '\n');
}

void write_day(TextWriter& out, const ColorTable& colors, const ChartModel& chart, int column) {
  const DayLine& day = kDayLines[static_cast<std::size_t>(column)];
  const BarStrip& strip = chart.strips[static_cast<std::size_t>(weekday_of_column(column))];
  write_text(out, kColorLineStart);
  write_hex2(out, entry(colors, day_foreground_entry(column)));
  for (int row = 0; row < kShownCells; ++row) {
    // Rows run top down, cells bottom up: the top row shows cell 14.
    const char cell = strip.cells[static_cast<std::size_t>(kShownCells - 1 - row)];
    write_text(out, "|@");
    write_text(out, day.bar_x);
    write_text(out, kRowDigits[static_cast<std::size_t>(row)]);
    write_char(out, cell);  // two 8-pixel characters: a bar 16 pixels wide
    write_char(out, cell);
  }
  write_char(out, '|');
  write_text(out, day.name_at);
  write_text(out, kDayNames[static_cast<std::size_t>(column)]);
  write_char(out, '\n');
}

void write_mouse_buttons(TextWriter& out, const ColorTable& colors) {
  write_text(out, kMouseStyle);
  write_hex2(out, entry(colors, kTitleForeground));
  write_text(out, kMouseStyleMiddle);
  write_hex2(out, entry(colors, kBackground));
  write_text(out, kMouseStyleUnderline);
  // 16-bit arithmetic, as the table's numbers are: an unconverted value wraps, never widens.
  write_hex2(out, static_cast<std::int16_t>(entry(colors, kBackground) + kBrightOffset));
  write_text(out, kMouseStyleEnd);
  write_char(out, '\n');
}

void write_outlines(TextWriter& out, const ColorTable& colors) {
  write_text(out, kColorLineStart);
  write_hex2(out, entry(colors, kFrameForeground));
  write_text(out, kOutlines);
  write_char(out, '\n');
}

void write_printed(TextWriter& out, const LineText& text) {
  // Header and footer are whole lines of their own, not text parameters: written as they are.
  if (is_printed(text)) write_text(out, text.view());
}

}  // namespace

void write_rip_text(TextWriter& writer, std::string_view text) {
  // An unescaped "|" would start a new command in the middle of a label; "!" and "\" are
  // RIPscrip's other special characters, "\" being the escape itself. "<>" has no escape in
  // RIPscrip and goes through as it is.
  for (const char c : text) {
    if (c == '\\' || c == '|' || c == '!') write_char(writer, kRipEscape);
    write_char(writer, c);
  }
}

void write_rip_bulletin(TextWriter& out, const BulletinInput& in) {
  ColorTable colors = in.colors;
  sgr_to_palette(colors, static_cast<std::uint16_t>(kColorEntries));
  write_printed(out, in.texts.header);
  write_panel(out, colors);
  write_fixed_line(out, kFrameLine);
  write_fixed_line(out, kTickLine);
  write_fixed_line(out, kLabelLine);
  write_titles(out, colors, in.bbs_name, in.tally);
  for (int column = 0; column < kDays; ++column) write_day(out, colors, in.chart, column);
  write_mouse_buttons(out, colors);
  write_outlines(out, colors);
  write_printed(out, in.texts.footer);
  // No closing "!|1K|*" here: it would remove the mouse buttons just defined and clear the
  // chart off the screen.
}

}  // namespace nuvik
