/*
 * Turns dates into day numbers counted from the calendar's first day, and day numbers back into
 * dates and fixed-width texts. Everything read from text ends in day_number, which alone decides
 * whether a date is real; parse_typed_date only adds a strict check of the form before it. In the
 * other direction civil_date_of feeds the month number and the day texts. There is no shared
 * state, so calls may come in any order.
 */
#include "analysis/calendar.h"

#include "analysis/weekday.h"

namespace nuvik {
namespace {

constexpr int kMonthsPerYear = 12;
constexpr int kFirstDosYearField = 80;  // the weekday formula's century rule
constexpr std::size_t kTypedDateChars = 8;
constexpr int kTuesday = 1;  // 1 January 1980

// 2000 is a leap year through the 400 rule, so all 25 multiples of four from 1980 to 2076 count.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr std::array<int, kMonthsPerYear> kDays = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Days from 1 March of year 0 (proleptic Gregorian) to the date: the era arithmetic that makes
// February the last month of the year, so leap days need no special case.
constexpr int days_from_civil(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;  // years here are never negative
  const int year_of_era = y - era * 400;
  // Months run from March = 0 to February = 11, and (153 * m + 2) / 5 gives the days before month
  // m: April (1) gives 31, January (10) gives 306.
  const int day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era;
}

constexpr int kDayZero = days_from_civil(kFirstCalendarYear, 1, 1);

// 79 becomes 2079 and 80 becomes 1980.
int full_year_of_field(int y) { return y + (y >= kFirstDosYearField ? 1900 : 2000); }

// Writes from the last digit back, padding with zeros and dropping digits that do not fit: 5 in
// two places gives "05".
template <std::size_t N>
void put_digits(std::array<char, N>& out, std::size_t at, int value, int digits) {
  for (int k = digits - 1; k >= 0; --k) {
    out[at + static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int day_number(const CivilDate& date) {
  if (date.year < kFirstCalendarYear || date.year >= kFirstCalendarYear + kCalendarYears) {
    return kNoDay;
  }
  // Must come before the day check, because days_in_month indexes its table with month - 1
  // unchecked.
  if (date.month < 1 || date.month > kMonthsPerYear) return kNoDay;
  if (date.day < 1 || date.day > days_in_month(date.year, date.month)) return kNoDay;
  return days_from_civil(date.year, date.month, date.day) - kDayZero;
}

CivilDate civil_date_of(int day) {
  // This range check also bounds the year loop below.
  if (day < 0 || day >= kCalendarDays) return CivilDate{};
  CivilDate date;
  date.year = kFirstCalendarYear;
  for (;;) {
    const int year_days = is_leap(date.year) ? 366 : 365;
    if (day < year_days) break;
    day -= year_days;
    ++date.year;
  }
  date.month = 1;
  // Day 59 is 28 after January's 31 are taken off; February 1980 has 29 days, so the result is 29
  // February.
  while (day >= days_in_month(date.year, date.month)) {
    day -= days_in_month(date.year, date.month);
    ++date.month;
  }
  date.day = day + 1;
  return date;
}

int day_of_date_text(std::string_view date) {
  return day_number(
      CivilDate{full_year_of_field(date_field(date, 6)), date_field(date, 0), date_field(date, 3)});
}

// Adding 7 keeps the result in 0 to 6 for negative days too.
int weekday_of_day(int day) { return ((day % 7) + 7 + kTuesday) % 7; }

int month_of_day(int day) {
  const CivilDate date = civil_date_of(day);
  return (date.year - kFirstCalendarYear) * kMonthsPerYear + date.month - 1;
}

int parse_typed_date(std::string_view text) {
  // The length is tested first, so the indexing here and below stays inside the text.
  if (text.size() != kTypedDateChars || text[2] != '-' || text[5] != '-') return kNoDay;
  for (const std::size_t at : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (!is_digit(text[at])) return kNoDay;
  }
  return day_of_date_text(text);
}

DateText log_date_text(int day) {
  const CivilDate date = civil_date_of(day);
  std::array<char, kTypedDateChars> text = {'0', '0', '-', '0', '0', '-', '0', '0'};
  put_digits(text, 0, date.month, 2);
  put_digits(text, 3, date.day, 2);
  put_digits(text, 6, date.year % 100, 2);
  DateText out;
  out.assign({text.data(), text.size()});
  return out;
}

std::array<char, 10> iso_date_text(int day) {
  const CivilDate date = civil_date_of(day);
  std::array<char, 10> text = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
  put_digits(text, 0, date.year, 4);
  put_digits(text, 5, date.month, 2);
  put_digits(text, 8, date.day, 2);
  return text;
}

// Month 14 gives 1980 + 1 and 14 % 12 + 1, so "1981-03"; a month out of range is shown as
// "1980-01".
std::array<char, 7> iso_month_text(int month) {
  if (month < 0 || month >= kCalendarMonths) month = 0;
  std::array<char, 7> text = {'0', '0', '0', '0', '-', '0', '0'};
  put_digits(text, 0, kFirstCalendarYear + month / kMonthsPerYear, 4);
  put_digits(text, 5, month % kMonthsPerYear + 1, 2);
  return text;
}

}  // namespace nuvik
