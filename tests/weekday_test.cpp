#include "analysis/weekday.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct DateCase {
  std::string_view date;
  int m, d, y;
  int weekday;  // 0 = Monday ... 6 = Sunday
};

// Real dates, dates outside the calendar that the formula runs on with, and garbage.
constexpr DateCase kDates[] = {
    {"01/01/00", 1, 1, 0, 0},  // 1 January 1900, a Monday
    {"12/31/99", 12, 31, 99, 4},
    {"02/29/96", 2, 29, 96, 3},
    {"02/29/00", 2, 29, 0, 3},   // 1900 has no 29 February: 1 March 1900
    {"02/30/96", 2, 30, 96, 4},  // as 1 March 1996
    {"01/00/94", 1, 0, 94, 4},   // as 31 December 1993
    {"00/15/94", 0, 15, 94, 2},  // as 15 December 1993
    {"13/01/94", 13, 1, 94, 6},  // as 1 January 1995
    {"15/01/94", 15, 1, 94, 1},  // as 1 March 1994
    {"03-15-94", 3, 15, 94, 1},  // separators of any kind
    {"", 0, 0, 0, 3},
    {"00/00/00", 0, 0, 0, 3},
    {"ab/cd/ef", 0, 0, 0, 3},
    {"1/2/94\n", 1, 0, 0, 6},  // day field "/9" and year field "\n": 31 December 1899
    {"1/2/94", 1, 0, 0, 6},
    {"12/31/-1", 12, 31, -1, 6},
    {"03-05-90", 3, 5, 90, 0},
    {" 3/ 5/90", 3, 5, 90, 0},    // leading blanks inside a field
    {"+3/-5/9", 3, -5, 9, 1},     // signs, and a year cut short
    {"-9/-9/-9", -9, -9, -9, 2},  // as 19 February 1890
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

// Every real day of the century gives its Gregorian weekday: walk the calendar from a Monday.
TEST(Weekday, MatchesTheCalendarForEveryDayOf1900To1999) {
  constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int expected = nuvik::kMonday;
  int days = 0;
  for (int y = 0; y <= 99; ++y) {
    const int year = 1900 + y;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (int m = 1; m <= 12; ++m) {
      const int length = kDaysInMonth[m - 1] + (m == 2 && leap ? 1 : 0);
      for (int d = 1; d <= length; ++d, ++days) {
        ASSERT_EQ(nuvik::weekday_of(m, d, y), expected) << m << "/" << d << "/" << y;
        expected = (expected + 1) % 7;
      }
    }
  }
  EXPECT_EQ(days, 36524);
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
