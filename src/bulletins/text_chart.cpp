#include "bulletins/text_chart.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace nuvik {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kIndent = "    ";  // columns 1 to 4, left of the box
// The date title sits in a fixed place, its dates padded to 8 characters: 15 spaces before it, 14
// after.
constexpr int kDateTitleLead = 15;
constexpr int kDateTitleTail = 14;
constexpr int kLabelWidth = 3;  // "%3d"

// Code page 437 single-line box characters.
constexpr char kHorizontal = '\xc4';
constexpr char kVertical = '\xb3';
constexpr char kTopLeft = '\xda';
constexpr char kTopRight = '\xbf';
constexpr char kBottomLeft = '\xc0';
constexpr char kBottomRight = '\xd9';
constexpr char kTeeRight = '\xc3';  // left border of the dividers
constexpr char kTeeLeft = '\xb4';   // right border of the dividers
constexpr char kTeeDown = '\xc2';
constexpr char kTeeUp = '\xc1';
constexpr char kCross = '\xc5';

constexpr int kDays = 7;

// One day column of the box, Sunday first. The widths differ, and so does where the bar and
// the name sit in them; the dividers stand between the columns.
struct DayColumn {
  int width;
  int before_bar;
  int after_bar;
  int before_name;
  int after_name;
};
constexpr std::array<DayColumn, kDays> kColumns = {{
    {9, 3, 4, 2, 1},
    {8, 3, 3, 1, 1},
    {9, 3, 4, 1, 1},
    {11, 4, 5, 1, 1},
    {10, 4, 4, 1, 1},
    {8, 3, 3, 1, 1},
    {11, 4, 5, 1, 2},
}};
// Each column is as wide as its day's name with the blanks around it, and as its bar with them.
constexpr bool columns_fit() {
  for (std::size_t k = 0; k < kColumns.size(); ++k) {
    const DayColumn& c = kColumns[k];
    if (c.width != c.before_name + static_cast<int>(kDayNames[k].size()) + c.after_name ||
        c.width != c.before_bar + 2 + c.after_bar) {
      return false;
    }
  }
  return true;
}
static_assert(columns_fit());

// The corners and junctions of one horizontal rule of the box.
struct Rule {
  char left;
  char junction;
  char right;
};
constexpr Rule kTopBorder = {kTopLeft, kHorizontal, kTopRight};
constexpr Rule kUpperDivider = {kTeeRight, kTeeDown, kTeeLeft};
constexpr Rule kLowerDivider = {kTeeRight, kCross, kTeeLeft};
constexpr Rule kBottomBorder = {kBottomLeft, kTeeUp, kBottomRight};

struct ChartWriter {
  platform::TextWriter& out;
  const ColorTable* colors;

  void spaces(int count) {
    for (int i = 0; i < count; ++i) platform::write_char(out, ' ');
  }
  void repeat(char c, int count) {
    for (int i = 0; i < count; ++i) platform::write_char(out, c);
  }

  // ESC "[0;attr;fg;bgm": the leading 0 resets everything, so a switch never depends on the
  // one before it. Written in full at every change, even when it repeats the last one.
  void color_switch(std::size_t attribute_entry) {
    if (colors == nullptr) return;
    platform::write_char(out, kEsc);
    platform::write_text(out, "[0;");
    platform::write_decimal(out, colors->entries[attribute_entry]);
    platform::write_char(out, ';');
    platform::write_decimal(out, colors->entries[attribute_entry + 1]);
    platform::write_char(out, ';');
    platform::write_decimal(out, colors->entries[kBackground]);
    platform::write_char(out, 'm');
  }
  void frame() { color_switch(kFrameAttribute); }
  void title() { color_switch(kTitleAttribute); }
  void day(int column) { color_switch(day_foreground_entry(column) - 1); }

  // The colored form ends each line with a space in the frame colors, right of the box, and
  // resets before the line end so the terminal's own colors follow.
  void end_line() {
    if (colors != nullptr) {
      platform::write_char(out, ' ');
      platform::write_text(out, kReset);
    }
    platform::write_char(out, '\n');
  }

  void rule(const Rule& r) {
    frame();
    platform::write_text(out, kIndent);
    platform::write_char(out, r.left);
    for (int k = 0; k < kDays; ++k) {
      if (k > 0) platform::write_char(out, r.junction);
      repeat(kHorizontal, kColumns[static_cast<std::size_t>(k)].width);
    }
    platform::write_char(out, r.right);
    end_line();
  }

  // A date of the title, blank-padded to its full width: a short or missing date (a header
  // cut short, an empty log) must not pull the right border of the box in.
  void date(const DateText& text) {
    platform::write_text(out, text.view());
    spaces(static_cast<int>(kDateChars - text.length));
  }

  void date_title(const CallerTally& tally) {
    frame();
    platform::write_text(out, kIndent);
    platform::write_char(out, kVertical);
    spaces(kDateTitleLead);
    title();
    platform::write_text(out, kDateTitleText);
    date(tally.from_date);
    platform::write_text(out, kDateJoinText);
    date(tally.to_date);
    frame();
    spaces(kDateTitleTail);
    platform::write_char(out, kVertical);
    end_line();
  }

  void total_title(const CallerTally& tally, const ChartModel& chart, std::string_view name) {
    frame();
    platform::write_text(out, kIndent);
    platform::write_char(out, kVertical);
    platform::write_text(out, chart.left_pad.view());
    title();
    platform::write_decimal(out, tally.total);
    platform::write_text(out, kTotalTitleText);
    platform::write_text(out, name);
    frame();
    platform::write_text(out, chart.right_pad.view());
    platform::write_char(out, kVertical);
    end_line();
  }

  void bar_row(const ChartModel& chart, int row) {
    frame();
    platform::write_decimal_padded(out, kCallersPerCell * (row + 1), kLabelWidth);
    platform::write_char(out, ' ');
    platform::write_char(out, kCross);
    for (int k = 0; k < kDays; ++k) {
      const DayColumn& column = kColumns[static_cast<std::size_t>(k)];
      const char cell = chart.strips[static_cast<std::size_t>(weekday_of_column(k))]
                            .cells[static_cast<std::size_t>(row)];
      spaces(column.before_bar);
      day(k);
      platform::write_char(out, cell);  // every cell twice: a bar is two characters wide
      platform::write_char(out, cell);
      frame();
      spaces(column.after_bar);
      platform::write_char(out, kVertical);
    }
    end_line();
  }

  void day_names() {
    frame();
    platform::write_text(out, kIndent);
    platform::write_char(out, kVertical);
    for (int k = 0; k < kDays; ++k) {
      const DayColumn& column = kColumns[static_cast<std::size_t>(k)];
      spaces(column.before_name);
      day(k);
      platform::write_text(out, kDayNames[static_cast<std::size_t>(k)]);
      frame();
      spaces(column.after_name);
      platform::write_char(out, kVertical);
    }
    end_line();
  }
};

void write_printed(platform::TextWriter& out, const LineText& text) {
  // The text keeps its own line end, if it had one; nothing in it is taken as a format.
  if (is_printed(text)) platform::write_text(out, text.view());
}

}  // namespace

void write_text_chart(platform::TextWriter& out, const BulletinInput& in, bool colored) {
  ChartWriter w{out, colored ? &in.colors : nullptr};
  const ChartModel& chart = in.chart;
  write_printed(out, in.texts.header);
  w.rule(kTopBorder);
  w.date_title(in.tally);
  w.total_title(in.tally, chart, in.bbs_name);
  w.rule(kUpperDivider);
  // The model keeps the scale top within 10 to 150; the clamp only keeps a model built by hand
  // from reading past the shown cells of the strips.
  const int rows = std::clamp(chart.scale_top / kCallersPerCell, 0, kShownCells);
  for (int row = rows - 1; row >= 0; --row) w.bar_row(chart, row);
  w.rule(kLowerDivider);
  w.day_names();
  w.rule(kBottomBorder);
  write_printed(out, in.texts.footer);
}

}  // namespace nuvik
