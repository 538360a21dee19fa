// Deterministic callers-log generator shared by tools/make_callers_log, the scanner's tests and
// the benchmarks: the same seed always gives the same bytes, on every machine.
// Header only, standard library only; it knows nothing of the program's code.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace callers_log_gen {

struct Options {
  std::uint64_t seed = 1;
  std::uint64_t callers = 0;       // stop after this many caller records (0: no limit)
  std::uint64_t bytes = 0;         // or with the record that reaches this many bytes (0: none)
  unsigned local_percent = 8;      // share of logons made at the console
  std::uint64_t first_caller = 0;  // 0: picked from the seed
};

// A small, fast PRNG of our own (splitmix64), so the output never depends on the library.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform enough in [0, n) for n far below 2^32.
  unsigned below(unsigned n) { return static_cast<unsigned>((next() >> 32) % n); }
};

inline constexpr std::array<std::string_view, 16> kNames = {
    "ALICE COOPER", "DAVE BROWN", "KIM LEE",    "PETE ROSS", "JANE DOE", "MARY JONES",
    "THE WIZARD",   "JOHN SMITH", "SAM SPADE",  "BOB WHITE", "SYSOP",    "NIGHT OWL",
    "RAY CHARLES",  "TERRY HOLT", "LINDA PARK", "MODEM MIKE"};
inline constexpr std::array<std::string_view, 8> kCities = {"Tulsa, OK", "Macon, GA", "Reno, NV",
                                                            "Boise, ID", "Provo, UT", "Akron, OH",
                                                            "Erie, PA",  "Waco, TX"};
inline constexpr std::array<std::string_view, 7> kBauds = {"2400",  "9600",  "14400", "16800",
                                                           "19200", "28800", "33600"};

// Calendar of the log's dates, years 1900 to 1999; after 1999 the century starts over, so a
// log of any size keeps two-digit years that mean 1900 to 1999.
struct Clock {
  int year = 90;  // 1900 + year
  int month = 3;
  int day = 5;
  int minute_of_day = 12 * 60 + 8;

  static bool leap(int year) {
    const int full = 1900 + year;
    return (full % 4 == 0 && full % 100 != 0) || full % 400 == 0;
  }
  static int days_in(int month, int year) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
  }
  void advance(int minutes) {
    minute_of_day += minutes;
    while (minute_of_day >= 24 * 60) {
      minute_of_day -= 24 * 60;
      if (++day > days_in(month, year)) {
        day = 1;
        if (++month > 12) {
          month = 1;
          year = (year + 1) % 100;
        }
      }
    }
  }
};

inline void put_2(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

inline void put_time(std::string& out, int minute_of_day, int second) {
  put_2(out, minute_of_day / 60);
  out += ':';
  put_2(out, minute_of_day % 60);
  out += ':';
  put_2(out, second);
}

inline void put_date(std::string& out, const Clock& clock) {
  put_2(out, clock.month);
  out += '-';
  put_2(out, clock.day);
  out += '-';
  put_2(out, clock.year);
}

// The caller number with a space before every group of three digits: 3413 as "3 413".
inline void put_grouped(std::string& out, std::uint64_t number) {
  const std::string digits = std::to_string(number);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
}

inline constexpr std::string_view kLineEnd = "\r\n";

// Writes the log a piece at a time: `sink(std::string_view)` receives the bytes in order, in
// pieces of about `chunk` bytes. Returns the number of bytes written.
template <typename Sink>
std::uint64_t generate(const Options& options, Sink&& sink, std::size_t chunk = 1 << 20) {
  Random random{options.seed * 0xD1B54A32D192ED03ull + 0x632BE59BD9B4E019ull};
  Clock clock;
  clock.year = 80 + static_cast<int>(random.below(18));
  clock.month = 1 + static_cast<int>(random.below(12));
  clock.day = 1 + static_cast<int>(random.below(28));
  clock.minute_of_day = static_cast<int>(random.below(24 * 60));
  std::uint64_t number = options.first_caller != 0 ? options.first_caller : 1 + random.below(20000);

  std::string out;
  out.reserve(chunk + 4096);
  std::uint64_t written = 0;
  auto flush = [&] {
    written += out.size();
    sink(std::string_view(out));
    out.clear();
  };
  out += ">>> This callers log was started at ";
  put_time(out, clock.minute_of_day, static_cast<int>(random.below(60)));
  out += " on ";
  put_date(out, clock);
  out += kLineEnd;

  for (std::uint64_t record = 0;; ++record) {
    if (options.callers != 0 && record >= options.callers) break;
    if (options.bytes != 0 && written + out.size() >= options.bytes) break;
    // Caller line, in the decorations the BBS has used over its versions.
    const unsigned style = random.below(20);
    if (style < 9) {
      out += "CALLER #" + std::to_string(number);
    } else if (style < 14) {
      out += "---------------- CALLER #" + std::to_string(number) + " ----------------";
    } else if (style < 16) {
      out += "** CALLER #" + std::to_string(number) + " **";
    } else if (style < 18) {
      out += "    CALLER # ";
      put_grouped(out, number);
    } else {
      out += "CALLER #" + std::to_string(number) + "   ";
    }
    out += kLineEnd;
    ++number;

    // Logon line.
    clock.advance(1 + static_cast<int>(random.below(90)));
    const bool local = random.below(100) < options.local_percent;
    out += kNames[random.below(kNames.size())];
    out += " called at ";
    put_time(out, clock.minute_of_day, static_cast<int>(random.below(60)));
    out += " on ";
    put_date(out, clock);
    out += " using Node ";
    if (local) {
      out += "0 LOCAL LOG ON";
    } else {
      out += static_cast<char>('1' + random.below(4));
      out += " at ";
      out += kBauds[random.below(kBauds.size())];
      out += " baud";
    }
    out += kLineEnd;

    // What the BBS notes during the call, each kind at most once and in its usual order.
    const int minutes_on = 1 + static_cast<int>(random.below(75));
    if (random.below(100) < 25) {
      out += "   From ";
      out += kCities[random.below(kCities.size())];
      out += kLineEnd;
    }
    if (random.below(100) < 35) {
      out += "   Read " + std::to_string(random.below(60)) + " messages, posted " +
             std::to_string(random.below(6));
      out += kLineEnd;
    }
    for (unsigned files = random.below(4); files > 1; --files) {
      out += "   Downloaded: FILE" + std::to_string(100 + random.below(900)) + ".ZIP";
      out += kLineEnd;
    }
    if (random.below(100) < 40) {
      out += "   Time on line: " + std::to_string(minutes_on) + " min";
      out += kLineEnd;
    }
    if (random.below(100) < 60) {
      out += "   Logged off at ";
      put_time(out, (clock.minute_of_day + minutes_on) % (24 * 60),
               static_cast<int>(random.below(60)));
      out += kLineEnd;
    }
    if (random.below(100) < 10) out += kLineEnd;  // a blank line
    if (out.size() >= chunk) flush();
  }
  if (!out.empty()) flush();
  return written;
}

// ---- A board of our own day: the shipped example ----------------------------------------------
//
// Whole weeks, Sunday first, of a small four-node board as a sysop knows it: quiet Monday, busier
// towards the weekend, Friday and Saturday evenings (and their small hours) the busiest, Sunday
// afternoons in between, and now and then the sysop at the console. The weekdays are the real
// calendar's, and over six weeks every weekday's total stays under the 150 callers of the chart's
// tallest bar, each weekday with a bar of its own height.

struct BoardOptions {
  std::uint64_t seed = 2026;
  std::uint64_t first_caller = 48213;
  // The log starts on the Sunday on or before this day.
  std::chrono::year_month_day first_day{std::chrono::year{2026}, std::chrono::November,
                                        std::chrono::day{8}};
  int weeks = 6;
};

// One weekday's shape, Sunday first: callers on an ordinary day, and how they spread over the
// hours (relative weights; the small hours of Saturday and Sunday are the night before's).
struct DayShape {
  int callers;
  std::array<int, 24> hour_weights;
};
// A day's count strays by at most this much from its shape: six Saturdays, the busiest days and
// never one of the sysop's, give at most 6 * (22 + 2) = 144 callers.
inline constexpr int kBoardDayStray = 2;
inline constexpr std::array<DayShape, 7> kBoardWeek = {{
    {15, {7, 5, 3, 1, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 5, 4, 4, 4, 4, 3, 2, 1}},    // Sunday
    {5, {1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 4, 5, 6, 6, 4, 2}},     // Monday
    {8, {2, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 4, 6, 8, 8, 6, 4}},     // Tuesday
    {11, {2, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 4, 6, 8, 8, 6, 4}},    // Wednesday
    {13, {2, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 4, 6, 8, 8, 6, 4}},    // Thursday
    {18, {2, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 3, 5, 7, 9, 10, 10, 9}},  // Friday
    {22, {8, 6, 4, 2, 1, 0, 0, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 4, 5, 7, 9, 10, 10, 9}},  // Saturday
}};

// The regulars come first: they are picked more often.
inline constexpr std::array<std::string_view, 24> kBoardCallers = {
    "NIGHT OWL",   "MODEM MIKE", "ALICE COOPER", "THE WIZARD",   "KIM LEE",     "DAVE BROWN",
    "RUSTY PIXEL", "LINDA PARK", "SAM SPADE",    "ZERO COOL",    "PETE ROSS",   "MARY JONES",
    "BIT BANDIT",  "TERRY HOLT", "JOHN SMITH",   "CARRIER LOST", "RAY CHARLES", "JANE DOE",
    "OLD SCHOOL",  "BOB WHITE",  "ANSI ANNIE",   "TELNET TOM",   "LOW BAUD",    "GUEST"};
inline constexpr std::string_view kBoardSysop = "JACK DIAL";
inline constexpr std::array<std::string_view, 12> kBoardCities = {
    "Tulsa, OK", "Macon, GA", "Reno, NV",    "Boise, ID", "Akron, OH", "Erie, PA",
    "Waco, TX",  "Leeds, UK", "Tampere, FI", "Ghent, BE", "Perth, AU", "Halifax, NS"};
// What the callers' programs report: most come in over telnet, a few still over a modem.
inline constexpr std::array<std::string_view, 10> kBoardBauds = {
    "115200", "115200", "115200", "115200", "57600", "38400", "38400", "33600", "28800", "14400"};
inline constexpr std::array<std::string_view, 10> kBoardFiles = {
    "ANSIPACK.ZIP", "DOORGAME.ZIP", "FONTS437.ZIP", "MODMUSIC.ZIP", "NODELIST.ZIP",
    "ARTPK126.ZIP", "TERMINAL.ZIP", "DEMOPART.ZIP", "RIPICONS.ZIP", "QWKMAIL.ZIP"};
inline constexpr std::size_t kBoardNodes = 4;

inline void put_calendar_date(std::string& out, const std::chrono::year_month_day& date) {
  put_2(out, static_cast<int>(static_cast<unsigned>(date.month())));
  out += '-';
  put_2(out, static_cast<int>(static_cast<unsigned>(date.day())));
  out += '-';
  put_2(out, static_cast<int>(date.year()) % 100);
}

// The board's log as one string, the same for the same options.
inline std::string generate_board(const BoardOptions& options) {
  namespace chrono = std::chrono;
  Random random{options.seed * 0xD1B54A32D192ED03ull + 0x632BE59BD9B4E019ull};
  const chrono::sys_days asked{options.first_day};
  const chrono::sys_days first = asked - (chrono::weekday{asked} - chrono::Sunday);
  std::uint64_t number = options.first_caller;

  std::string out;
  out += ">>> This callers log was started at 00:00:04 on ";
  put_calendar_date(out, chrono::year_month_day{first});
  out += kLineEnd;

  struct Call {
    int second_of_day;
    bool local;
  };
  std::vector<Call> calls;
  // Seconds since the log's first midnight at which each node, and each caller, is free again.
  std::array<long long, kBoardNodes> node_free_at{};
  std::array<long long, kBoardCallers.size()> caller_free_at{};
  for (int index = 0; index < options.weeks * 7; ++index) {
    const chrono::sys_days day = first + chrono::days{index};
    const chrono::year_month_day date{day};
    const unsigned weekday = chrono::weekday{day}.c_encoding();  // 0 = Sunday
    const DayShape& shape = kBoardWeek[weekday];

    calls.clear();
    const int count =
        shape.callers - kBoardDayStray + static_cast<int>(random.below(2 * kBoardDayStray + 1));
    int weight_sum = 0;
    for (const int weight : shape.hour_weights) weight_sum += weight;
    for (int call = 0; call < count; ++call) {
      int pick = static_cast<int>(random.below(static_cast<unsigned>(weight_sum)));
      int hour = 0;
      while (pick >= shape.hour_weights[static_cast<std::size_t>(hour)]) {
        pick -= shape.hour_weights[static_cast<std::size_t>(hour)];
        ++hour;
      }
      // The first few seconds after midnight belong to the log's rotation.
      const int second = std::max(10, hour * 3600 + static_cast<int>(random.below(3600)));
      calls.push_back({second, false});
    }
    // The sysop looks in at the console: every Monday morning, and on the odd evening before the
    // weekend (the weekend evenings are the callers').
    if (weekday == 1) {
      calls.push_back({8 * 3600 + 40 * 60 + static_cast<int>(random.below(40 * 60)), true});
    }
    if (weekday <= 4 && random.below(100) < 15) {
      calls.push_back({21 * 3600 + static_cast<int>(random.below(2 * 3600)), true});
    }
    std::sort(calls.begin(), calls.end(),
              [](const Call& a, const Call& b) { return a.second_of_day < b.second_of_day; });

    for (const Call& call : calls) {
      const long long start = static_cast<long long>(index) * 24 * 3600 + call.second_of_day;
      const int minutes_on = call.local ? 3 + static_cast<int>(random.below(20))
                                        : 2 + static_cast<int>(random.below(60));
      // A remote caller takes a free node; when all four are busy the call never got through.
      std::size_t node = 0;
      std::size_t caller = 0;
      if (!call.local) {
        while (node < node_free_at.size() && node_free_at[node] > start) ++node;
        if (node == node_free_at.size()) continue;
        // The smaller of two picks: the regulars near the front of the list call most. Nobody
        // is on two nodes at once.
        for (int tries = 0; tries < 8; ++tries) {
          const unsigned a = random.below(kBoardCallers.size());
          const unsigned b = random.below(kBoardCallers.size());
          caller = std::min(a, b);
          if (caller_free_at[caller] <= start) break;
        }
        if (caller_free_at[caller] > start) continue;
        node_free_at[node] = start + minutes_on * 60 + 60;
        caller_free_at[caller] = node_free_at[node];
      }
      out += "CALLER #" + std::to_string(number++);
      out += kLineEnd;
      const int minute_of_day = call.second_of_day / 60;
      out += call.local ? kBoardSysop : kBoardCallers[caller];
      out += " called at ";
      put_time(out, minute_of_day, call.second_of_day % 60);
      out += " on ";
      put_calendar_date(out, date);
      out += " using Node ";
      if (call.local) {
        out += "0 LOCAL LOG ON";
      } else {
        out += static_cast<char>('1' + node);
        out += " at ";
        out += kBoardBauds[random.below(kBoardBauds.size())];
        out += " baud";
      }
      out += kLineEnd;

      if (!call.local && random.below(100) < 20) {
        out += "   From ";
        out += kBoardCities[random.below(kBoardCities.size())];
        out += kLineEnd;
      }
      if (random.below(100) < 55) {
        out += "   Read " + std::to_string(random.below(80)) + " messages, posted " +
               std::to_string(random.below(5));
        out += kLineEnd;
      }
      if (!call.local && random.below(100) < 30) {
        out += "   Downloaded: ";
        out += kBoardFiles[random.below(kBoardFiles.size())];
        out += kLineEnd;
      }
      out += "   Time on line: " + std::to_string(minutes_on) + " min";
      out += kLineEnd;
      out += "   Logged off at ";
      put_time(out, (minute_of_day + minutes_on) % (24 * 60), static_cast<int>(random.below(60)));
      out += kLineEnd;
    }
  }
  return out;
}

// The whole log in memory (tests and benchmarks).
inline std::string generate_string(const Options& options) {
  std::string log;
  generate(options, [&log](std::string_view piece) { log.append(piece); });
  return log;
}

}  // namespace callers_log_gen
