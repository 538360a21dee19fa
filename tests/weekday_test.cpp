#include "analysis/weekday.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

namespace {

struct DateCase {
  std::string_view date;
  int m, d, y;
  int weekday;  // 0 = Monday ... 6 = Sunday
};

// Real dates, dates outside the calendar that the formula runs on with, and garbage. Years 80
// to 99 are 1980 to 1999, every other field value 2000 + y.
constexpr DateCase kDates[] = {
    {"01/01/00", 1, 1, 0, 5},  // 1 January 2000, a Saturday
    {"12/31/99", 12, 31, 99, 4},
    {"02/29/96", 2, 29, 96, 3},
    {"02/29/00", 2, 29, 0, 1},    // 2000 is a leap year (divisible by 400)
    {"02/30/96", 2, 30, 96, 4},   // as 1 March 1996
    {"01/00/94", 1, 0, 94, 4},    // as 31 December 1993
    {"00/15/94", 0, 15, 94, 2},   // as 15 December 1993
    {"13/01/94", 13, 1, 94, 6},   // as 1 January 1995
    {"15/01/94", 15, 1, 94, 1},   // as 1 March 1994
    {"03-15-94", 3, 15, 94, 1},   // separators of any kind
    {"12-22-26", 12, 22, 26, 1},  // a board running today: a Tuesday
    {"12/31/79", 12, 31, 79, 6},  // the last year of the window, 2079
    {"01/01/80", 1, 1, 80, 1},    // the first, 1980
    {"", 0, 0, 0, 1},             // day 0 of month 0 of 2000: 30 November 1999, a Tuesday
    {"00/00/00", 0, 0, 0, 1},
    {"ab/cd/ef", 0, 0, 0, 1},
    {"1/2/94\n", 1, 0, 0, 4},  // day field "/9" and year field "\n": 31 December 1999
    {"1/2/94", 1, 0, 0, 4},
    {"12/31/-1", 12, 31, -1, 4},  // year -1 is 1999
    {"03-05-90", 3, 5, 90, 0},
    {" 3/ 5/90", 3, 5, 90, 0},    // leading blanks inside a field
    {"+3/-5/9", 3, -5, 9, 0},     // signs, and a year cut short: 23 February 2009
    {"-9/-9/-9", -9, -9, -9, 0},  // as 19 February 1990
    {"99/99/99", 99, 99, 99, 0},  // month 99 acts as March 1999: 7 June 1999
};

TEST(Weekday, FieldsAndWeekdayOfDateTexts) {
  for (const DateCase& row : kDates) {
    SCOPED_TRACE(std::string(row.date));
    EXPECT_EQ(nuvik::date_field(row.date, 0), row.m);
    EXPECT_EQ(nuvik::date_field(row.date, 3), row.d);
    EXPECT_EQ(nuvik::date_field(row.date, 6), row.y);
    EXPECT_EQ(nuvik::weekday_of(row.m, row.d, row.y), row.weekday);
    EXPECT_EQ(nuvik::weekday_of_date(row.date), row.weekday);
  }
}

// Every real day of 1980 to 2079 gives the weekday of the standard library's calendar, an
// independent count of days rather than the formula again.
TEST(Weekday, MatchesTheCalendarForEveryDayOf1980To2079) {
  namespace chrono = std::chrono;
  int days = 0;
  for (chrono::sys_days day = chrono::year{1980} / chrono::January / 1;
       day <= chrono::sys_days{chrono::year{2079} / chrono::December / 31};
       day += chrono::days{1}) {
    const chrono::year_month_day date{day};
    const int y = static_cast<int>(date.year()) % 100;
    const auto m = static_cast<int>(static_cast<unsigned>(date.month()));
    const auto d = static_cast<int>(static_cast<unsigned>(date.day()));
    // The library counts from Sunday = 0; the tally from Monday = 0.
    const int expected = static_cast<int>((chrono::weekday{day}.c_encoding() + 6) % 7);
    ASSERT_EQ(nuvik::weekday_of(m, d, y), expected) << m << "/" << d << "/" << y;
    ++days;
  }
  EXPECT_EQ(days, 36525);
}

// The whole input range that two-character fields allow gives an index, never a crash.
TEST(Weekday, EveryFieldValueGivesAnIndex) {
  for (int m = -9; m <= 99; ++m) {
    for (int d = -9; d <= 99; ++d) {
      for (int y = -9; y <= 99; ++y) {
        const int day = nuvik::weekday_of(m, d, y);
        ASSERT_GE(day, 0);
        ASSERT_LE(day, 6);
      }
    }
  }
}

}  // namespace
