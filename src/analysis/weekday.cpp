#include "analysis/weekday.h"

namespace nuvik {
namespace {

// The DOS clock starts in 1980, so no callers log holds an earlier year: two-digit years from
// 80 on are 1980 to 1999 and the rest (00 to 79, and the garbage values -9 to -1) 2000 + y.
constexpr int kFirstDosYear = 80;
constexpr int kTwentiethCentury = 1900;
constexpr int kTwentyFirstCentury = 2000;
constexpr std::size_t kFieldChars = 2;

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int weekday_of(int m, int d, int y) {
  // Zeller-like closed form; for fields of -9 to 99 no dividend below is negative.
  const int t = ((((m + 9) % 12) + 1) * 16) % 27;
  const int full_year = y + (y >= kFirstDosYear ? kTwentiethCentury : kTwentyFirstCentury);
  const int q = full_year % 400;
  const int s = t + d + q + (q + 400) / 4 + 400 - (q + 400) / 100;
  const int k = m > 2 ? 0 : (is_leap(full_year) ? 5 : 6);
  return (s + k) % 7;
}

int date_field(std::string_view date, std::size_t position) {
  const std::string_view field =
      position < date.size() ? date.substr(position, kFieldChars) : std::string_view{};
  std::size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

int weekday_of_date(std::string_view date) {
  return weekday_of(date_field(date, 0), date_field(date, 3), date_field(date, 6));
}

}  // namespace nuvik
