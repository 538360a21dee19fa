#include "analysis/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "analysis/weekday.h"

namespace {

// Every day of 1980 to 2079 against the standard library's calendar: its number, its date text
// read back, its weekday (the formula's, from the text) and its month.
TEST(Calendar, EveryDayOf1980To2079) {
  namespace chrono = std::chrono;
  int day = 0;
  for (chrono::sys_days date = chrono::year{1980} / chrono::January / 1;
       date <= chrono::sys_days{chrono::year{2079} / chrono::December / 31};
       date += chrono::days{1}, ++day) {
    const chrono::year_month_day ymd{date};
    const nuvik::CivilDate civil{static_cast<int>(ymd.year()),
                                 static_cast<int>(static_cast<unsigned>(ymd.month())),
                                 static_cast<int>(static_cast<unsigned>(ymd.day()))};
    ASSERT_EQ(nuvik::day_number(civil), day);
    ASSERT_EQ(nuvik::civil_date_of(day), civil);
    const nuvik::DateText text = nuvik::log_date_text(day);
    ASSERT_EQ(nuvik::day_of_date_text(text.view()), day) << text.view();
    ASSERT_EQ(nuvik::parse_typed_date(text.view()), day);
    ASSERT_EQ(nuvik::weekday_of_day(day), nuvik::weekday_of_date(text.view())) << text.view();
    ASSERT_EQ(nuvik::month_of_day(day), (civil.year - 1980) * 12 + civil.month - 1);
  }
  EXPECT_EQ(day, nuvik::kCalendarDays);
}

struct TextCase {
  std::string_view text;
  std::string_view iso;  // "" when it is no real day
};

// Log dates are read as the weekday formula reads them; only real dates are days.
constexpr TextCase kLogDates[] = {
    {"12-31-99", "1999-12-31"},
    {"01-01-00", "2000-01-01"},
    {"01/01/80", "1980-01-01"},  // the first day
    {"12-31-79", "2079-12-31"},  // the last
    {"02-29-00", "2000-02-29"},  // 2000 is a leap year
    {"02-29-96", "1996-02-29"},
    {"02-29-81", ""},
    {"02-30-96", ""},
    {"04-31-90", ""},
    {"13-01-90", ""},
    {"00-10-90", ""},
    {"10-00-90", ""},
    {"", ""},
    {"ab/cd/ef", ""},
    {" 3- 5-90", "1990-03-05"},  // blanks inside a field, as the formula reads them
    {"12/31/-1", "1999-12-31"},  // year -1 is 1999
    {"03-05-9", "2009-03-05"},   // a year cut short
    {"1/2/94", ""},              // day "/9": none
};

TEST(Calendar, DaysOfLogDateTexts) {
  for (const TextCase& row : kLogDates) {
    SCOPED_TRACE(std::string(row.text));
    const int day = nuvik::day_of_date_text(row.text);
    if (row.iso.empty()) {
      EXPECT_EQ(day, nuvik::kNoDay);
      continue;
    }
    ASSERT_NE(day, nuvik::kNoDay);
    const auto iso = nuvik::iso_date_text(day);
    EXPECT_EQ(std::string_view(iso.data(), iso.size()), row.iso);
  }
}

// Typed dates are strict: exactly MM-DD-YY, digits, a real day.
constexpr TextCase kTypedDates[] = {
    {"03-05-90", "1990-03-05"},
    {"12-31-99", "1999-12-31"},
    {"01-01-00", "2000-01-01"},
    {"02-29-00", "2000-02-29"},
    {"13-45-99", ""},
    {"02-29-01", ""},
    {"3-5-90", ""},
    {"03/05/90", ""},
    {"03-05-90 ", ""},
    {" 3-05-90", ""},
    {"+3-05-90", ""},
    {"03-05-1990", ""},
    {"", ""},
    {"00-00-00", ""},
};

TEST(Calendar, TypedDatesAreStrict) {
  for (const TextCase& row : kTypedDates) {
    SCOPED_TRACE(std::string(row.text));
    const int day = nuvik::parse_typed_date(row.text);
    if (row.iso.empty()) {
      EXPECT_EQ(day, nuvik::kNoDay);
      continue;
    }
    const auto iso = nuvik::iso_date_text(day);
    EXPECT_EQ(std::string_view(iso.data(), iso.size()), row.iso);
  }
}

TEST(Calendar, MonthTexts) {
  const auto first = nuvik::iso_month_text(0);
  const auto last = nuvik::iso_month_text(nuvik::kCalendarMonths - 1);
  EXPECT_EQ(std::string_view(first.data(), first.size()), "1980-01");
  EXPECT_EQ(std::string_view(last.data(), last.size()), "2079-12");
  EXPECT_EQ(nuvik::log_date_text(nuvik::day_of_date_text("02-29-00")).view(), "02-29-00");
}

}  // namespace
