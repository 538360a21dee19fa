// Test helper for the bulletin writers: a run's records built from weekday counts, the three
// writers into memory, and UTF-8 pictures of code page 437 lines turned back into their bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/callers_log.h"
#include "analysis/chart.h"
#include "bulletins/ansi_bulletin.h"
#include "bulletins/ascii_bulletin.h"
#include "bulletins/rip_bulletin.h"
#include "platform/cp437.h"
#include "platform/text_stream.h"
#include "run/color_file.h"
#include "run/settings.h"

namespace bulletin_support {

inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kCrLf = "\r\n";

// Counts in display order, Sunday first, as a person reads the chart.
using DayCounts = std::array<std::int32_t, 7>;

struct Records {
  nuvik::RunSettings settings;
  nuvik::CallerTally tally;
  nuvik::ChartModel chart;
  nuvik::ColorTable colors;
  nuvik::BulletinText texts;
};

// The records of a run with these counts; the total is their sum unless `total` is given.
// Colors are the defaults, header and footer the disabling value, as without a color file.
inline Records make_records(const DayCounts& sunday_first, std::string_view from = "01-02-94",
                            std::string_view to = "01-31-94",
                            std::string_view name = "The Example Board", std::int32_t total = -1) {
  Records r;
  std::int32_t sum = 0;
  for (int column = 0; column < 7; ++column) {
    const auto count = sunday_first[static_cast<std::size_t>(column)];
    r.tally.counts[static_cast<std::size_t>(nuvik::weekday_of_column(column))] = count;
    sum += count;
  }
  r.tally.total = total < 0 ? sum : total;
  r.tally.from_date.assign(from);
  r.tally.to_date.assign(to);
  r.settings.bbs_name.assign(name);
  nuvik::build_chart(r.tally, r.settings.bbs_name.view(), r.chart);
  r.colors.entries = nuvik::kDefaultColors;
  r.texts.header.assign(nuvik::kDisablingText);
  r.texts.footer.assign(nuvik::kDisablingText);
  return r;
}

enum class Form { ansi, plain, rip };

// The bytes one writer gives for these records.
inline std::string write_bulletin(Records r, Form form) {
  std::string sink;
  std::array<char, 512> buffer{};  // small, so the writers also cross buffer flushes
  nuvik::platform::TextWriter writer = nuvik::platform::text_writer_for_memory(sink, buffer);
  const nuvik::BulletinInput input{r.settings.bbs_name.view(), r.colors, r.tally, r.chart, r.texts};
  switch (form) {
    case Form::ansi:
      nuvik::write_ansi_bulletin(writer, input);
      break;
    case Form::plain:
      nuvik::write_ascii_bulletin(writer, input);
      break;
    case Form::rip:
      nuvik::write_rip_bulletin(writer, input);
      break;
  }
  nuvik::platform::flush_text(writer);
  return sink;
}

// Splits at CR LF; each line without its line end. A tail without a line end is a last line.
inline std::vector<std::string> lines_of(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const auto end = bytes.find(kCrLf);
    lines.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + kCrLf.size());
  }
  return lines;
}

// A line drawn with the code page 437 glyphs (box characters, blocks) back as its bytes.
inline std::string cp437(std::string_view utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t point = lead;
    std::size_t length = 1;
    if (lead >= 0xE0) {
      point = lead & 0x0Fu;
      length = 3;
    } else if (lead >= 0xC0) {
      point = lead & 0x1Fu;
      length = 2;
    }
    for (std::size_t k = 1; k < length; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    i += length;
    if (point < 0x80) {
      bytes += static_cast<char>(point);
      continue;
    }
    for (std::size_t byte = 0x80; byte < nuvik::platform::kCp437Glyphs.size(); ++byte) {
      if (nuvik::platform::kCp437Glyphs[byte] == point) {
        bytes += static_cast<char>(byte);
        break;
      }
    }
  }
  return bytes;
}

// The line without its SGR switches ("ESC [ ... m"): what a terminal shows of it.
inline std::string without_switches(std::string_view line) {
  std::string shown;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      i = line.find('m', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    shown += line[i];
  }
  return shown;
}

}  // namespace bulletin_support
