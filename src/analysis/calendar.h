// Calendar of callers-log dates: which date texts are real days of 1980 to 2079 (the weekday's
// century rule), their day numbers, months and weekdays, and the strict MM-DD-YY dates that a
// person types on a command line. No I/O; every input gives a defined answer.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "analysis/caller_tally.h"

namespace nuvik {

// Day 0 is 1 January 1980, the first day a DOS clock can show; the last is 31 December 2079,
// the end of the two-digit years' window.
inline constexpr int kFirstCalendarYear = 1980;
inline constexpr int kCalendarYears = 100;
inline constexpr int kCalendarDays = 36525;  // 100 years, 25 of them leap years
inline constexpr int kCalendarMonths = kCalendarYears * 12;
inline constexpr int kNoDay = -1;

struct CivilDate {
  int year = kFirstCalendarYear;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  bool operator==(const CivilDate&) const = default;
};

// The day number of a real Gregorian date of 1980 to 2079, else kNoDay.
[[nodiscard]] int day_number(const CivilDate& date);
// The date of day 0 to kCalendarDays - 1; a day outside that range gives 1 January 1980.
[[nodiscard]] CivilDate civil_date_of(int day);

// The day of a date text from the log: its fields read as the weekday formula reads them
// (month at 0-1, day at 3-4, two-digit year at 6-7, 80-99 as 1980-1999 and every other year
// field as 2000 + y). kNoDay when they do not form a real date; garbage and short texts too.
[[nodiscard]] int day_of_date_text(std::string_view date);

// The weekday index (0 = Monday) of a day number; the formula gives the same for its text.
[[nodiscard]] int weekday_of_day(int day);
// Month number 0 (January 1980) to kCalendarMonths - 1 of a day number.
[[nodiscard]] int month_of_day(int day);

// A date as a person types it: exactly "MM-DD-YY", digits and hyphens, a real date by the
// century rule. kNoDay for anything else ("13-45-99", "3-5-90", "03/05/90").
[[nodiscard]] int parse_typed_date(std::string_view text);

// Day number as "MM-DD-YY", the way the log writes its dates.
[[nodiscard]] DateText log_date_text(int day);
// Day number as "YYYY-MM-DD"; month number as "YYYY-MM".
[[nodiscard]] std::array<char, 10> iso_date_text(int day);
[[nodiscard]] std::array<char, 7> iso_month_text(int month);

}  // namespace nuvik
