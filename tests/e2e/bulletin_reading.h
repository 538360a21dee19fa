// Reading a plain bulletin back as a person would: the dates and the total of its title lines
// and how many cells of each weekday's bar are filled, for the tests that hold nuvik-stats and
// the date window against the bulletins the program wrote.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace e2e {

struct BulletinTitles {
  bool found = false;
  std::string from_date;  // as the bulletin shows it, padded to 8 (code page 437 bytes)
  std::string to_date;
  std::int64_t total = -1;         // -1: no total line
  std::array<int, 7> bar_cells{};  // filled cells per column, Sunday first
};

// The titles and bars of a plain (code page 437, no escapes) bulletin.
BulletinTitles read_plain_bulletin(std::string_view bulletin);

// The lines of a settings file, CRs dropped; a missing line is empty.
std::string settings_line(std::string_view settings, int line);

// What a weekday count shows as a bar: one cell for every ten, at most 15.
inline int bar_cells_of(std::int64_t count) {
  return static_cast<int>(count / 10 > 15 ? 15 : count / 10);
}

}  // namespace e2e
