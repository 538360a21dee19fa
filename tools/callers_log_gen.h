// Deterministic callers-log generator shared by tools/make_callers_log, the scanner's tests and
// the benchmarks: the same seed always gives the same bytes, on every machine.
// Header only, standard library only; it knows nothing of the program's code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The whole log in memory (tests and benchmarks).
inline std::string generate_string(const Options& options) {
  std::string log;
  generate(options, [&log](std::string_view piece) { log.append(piece); });
  return log;
}

}  // namespace callers_log_gen
