// Weekday of a callers-log date: a closed integer formula, two-digit years 80-99 as 1980-1999
// and 00-79 as 2000-2079. No I/O and no calendar service; every input gives an index 0 (Monday)
// to 6 (Sunday).
#pragma once

#include <string_view>

namespace nuvik {

inline constexpr int kMonday = 0;

// Weekday index of month m, day d, two-digit year y (1900 + y from 80 on, else 2000 + y, so the
// garbage years -9 to -1 are 1991 to 1999). Nothing is checked: day 0 is the last day of the
// month before, month 13 is January of the next year, and so on.
[[nodiscard]] int weekday_of(int m, int d, int y);

// One date field (two characters at most) read like atoi: white space, sign, digits; 0 when
// there are no digits. Positions past the end of the date read as nothing.
[[nodiscard]] int date_field(std::string_view date, std::size_t position);

// weekday_of on the fields of a date text: month at 0-1, day at 3-4, year at 6-7.
[[nodiscard]] int weekday_of_date(std::string_view date);

}  // namespace nuvik
