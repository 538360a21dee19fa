/*
 * Reads the dates, the total and the bar heights back out of a printed bulletin, and picks single
 * lines out of a settings text. Both work on views that lines_of cuts from the input, and copy
 * what they return into strings of their own. In a bulletin the first title and the first total
 * count, and a line not taken as either is tried as a bar row.
 */
#include "e2e/bulletin_reading.h"

#include <algorithm>
#include <vector>

namespace e2e {
namespace {

constexpr std::string_view kTitleStart = "Day of Week Usage from ";
constexpr std::string_view kTitleMiddle = " to ";
constexpr std::string_view kTotalEnd = " Total Callers to ";
constexpr char kVertical = '\xB3';  // │
constexpr char kCross = '\xC5';     // ┼
constexpr char kBlock = '\xDB';     // █
constexpr std::size_t kDateChars = 8;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A final newline ends the loop without adding an empty line, while blank lines in between are
    // kept, so positions match line numbers.
    start = end + 1;
  }
  return lines;
}

}  // namespace

BulletinTitles read_plain_bulletin(std::string_view bulletin) {
  BulletinTitles titles;
  for (const std::string_view line : lines_of(bulletin)) {
    const std::size_t title = line.find(kTitleStart);
    if (title != std::string_view::npos && !titles.found) {
      // Each date fills its 8 columns, a short one padded with blanks.
      std::string_view rest = line.substr(title + kTitleStart.size());
      titles.from_date = std::string(rest.substr(0, kDateChars));
      // Skips 8 + 4 characters; min keeps a cut-off line from making substr throw.
      rest = rest.substr(std::min(rest.size(), kDateChars + kTitleMiddle.size()));
      titles.to_date = std::string(rest.substr(0, kDateChars));
      titles.found = true;
      continue;
    }
    const std::size_t total = line.find(kTotalEnd);
    if (total != std::string_view::npos && titles.total < 0) {
      // Walks back over the digits before the marker. Without a digit begin stays at total and no
      // number is stored.
      std::size_t begin = total;
      while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9') --begin;
      if (begin < total) titles.total = std::stoll(std::string(line.substr(begin, total - begin)));
      continue;
    }
    // A bar row: a label, then the cross and seven cells between verticals.
    const std::size_t cross = line.find(kCross);
    // A row label is short, so a cross beyond the fifth byte doesn't mark a bar row.
    if (cross == std::string_view::npos || cross > 4) continue;
    std::size_t at = cross + 1;
    for (std::size_t column = 0; column < titles.bar_cells.size(); ++column) {
      const std::size_t end = line.find(kVertical, at);
      if (end == std::string_view::npos) break;
      const std::string_view cell = line.substr(at, end - at);
      if (cell.find(kBlock) != std::string_view::npos || cell.find('+') != std::string_view::npos) {
        // Adds one for each row in which the column is filled, which makes the sum the bar's
        // height.
        ++titles.bar_cells[column];
      }
      at = end + 1;
    }
  }
  return titles;
}

std::string settings_line(std::string_view settings, int line) {
  const std::vector<std::string_view> lines = lines_of(settings);
  const auto index = static_cast<std::size_t>(line - 1);
  return index < lines.size() ? std::string(lines[index]) : std::string();
}

}  // namespace e2e
