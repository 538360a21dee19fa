// Date windows over the callers log: the days a window keeps (--from/--to, or the last N days
// up to the log's latest real record date), and the bulletins' windowed tally, worked out after
// one pass from counts per real day. Nothing here reads a file or touches the console.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "analysis/calendar.h"
#include "analysis/caller_tally.h"
#include "analysis/logon_listener.h"
#include "analysis/packed_text.h"
#include "platform/command_line.h"

namespace nuvik {

inline constexpr int kMaxWindowDays = kCalendarDays;

// The window as asked for on a command line: bounds as day numbers, or the last `days` days.
struct WindowRequest {
  int from_day = kNoDay;  // kNoDay: open at the start
  int to_day = kNoDay;    // kNoDay: open at the end
  int days = 0;           // > 0: the last `days` days up to the latest real record date
  [[nodiscard]] bool active() const { return from_day != kNoDay || to_day != kNoDay || days > 0; }
  bool operator==(const WindowRequest&) const = default;
};

// The days a window keeps, first_day to last_day inclusive. Without a window every logon
// counts, real date or not; with one only those whose record date is a real day inside it.
struct DateWindow {
  bool active = false;
  int first_day = 0;
  int last_day = kCalendarDays - 1;  // below first_day: an empty window
  // The days the window names when no record date falls inside it: its bounds, an open one
  // taking the other's day; kNoDay for a --days window on a log without a real date.
  int named_first = kNoDay;
  int named_last = kNoDay;
  bool operator==(const DateWindow&) const = default;

  [[nodiscard]] bool keeps(int day) const {
    return !active || (day >= first_day && day <= last_day);
  }
};

// The window options, the same in every program that takes them; each takes a value.
inline constexpr std::string_view kFromOption = "--from";
inline constexpr std::string_view kToOption = "--to";
inline constexpr std::string_view kDaysOption = "--days";

enum class WindowProblem { none, bad_from, bad_to, bad_days, from_after_to, days_with_dates };

// The option values, checked: --from and --to are strict MM-DD-YY real dates, --days a whole
// number from 1 to kMaxWindowDays, and --days goes with neither. `problem` tells what was wrong;
// the request is then inactive. `option` names the option whose value is wrong; it is empty when
// no single one is (no problem, or two options that do not go together).
struct ParsedWindow {
  WindowRequest request;
  WindowProblem problem = WindowProblem::none;
  std::string_view option;
};
// Null views for options not given.
[[nodiscard]] ParsedWindow parse_window_options(const std::string_view* from,
                                                const std::string_view* to,
                                                const std::string_view* days);
// The same for the window options of a parsed command line (the last use of each counts).
[[nodiscard]] ParsedWindow read_window_options(const platform::CommandLine& line);
// One line on what was wrong, for a usage error ("is not a real date in MM-DD-YY form").
[[nodiscard]] std::string_view window_problem_text(WindowProblem problem);

// The window a request gives once the log's latest real record date is known (kNoDay when it
// has none: a --days window is then empty). An inactive request gives an inactive window.
[[nodiscard]] DateWindow resolve_window(const WindowRequest& request, int latest_day);

// The dates a windowed bulletin names: the first and last days inside the window on which a
// record date fell (earliest and latest day, not log order), each as the log printed it the
// first time. A window with no record date in it names its own bounds (an open bound takes the
// other one; an empty --days window on a log without a real date names nothing).
struct DaySeen {
  int day = kNoDay;
  DateText text;  // the day's date text as first seen in the log
};
void window_title_dates(const DateWindow& window, const DaySeen& earliest, const DaySeen& latest,
                        CallerTally& tally);

// Counts per real day for the bulletins' window, kept in one pass so a growing log or a pipe
// is read once: logons counted per day and each day's date text as first seen.
struct DayLedger {
  std::array<std::int64_t, kCalendarDays> logons{};
  std::array<std::array<char, kDateChars>, kCalendarDays> first_text{};
  std::array<std::uint8_t, kCalendarDays> first_length{};  // 0: no record date on that day
  int latest_day = kNoDay;
  LastDate<int> last_day;            // the day of the last date text looked up
  std::atomic<bool> in_use = false;  // a segment ledger of the pool, taken
};

// Segments of a parallel scan take their ledgers from a fixed pool of this many, each given back
// when its segment's listener goes (merged or not); new_segment gives null when all are in use.
inline constexpr std::size_t kLedgerSegments = 32;

// The listener that fills `ledger` (which must start empty) from the scan.
class DayLedgerListener final : public LogonListener {
 public:
  explicit DayLedgerListener(DayLedger& ledger) : ledger_(ledger) {}
  ~DayLedgerListener() override;
  DayLedgerListener(const DayLedgerListener&) = delete;
  DayLedgerListener& operator=(const DayLedgerListener&) = delete;

  void on_logon(const LogonEvent& event) override;
  void on_record_date(std::string_view date) override;
  [[nodiscard]] std::unique_ptr<LogonListener> new_segment() override;
  void merge_segment(LogonListener& segment) override;

 private:
  struct FromPool {};
  DayLedgerListener(DayLedger& ledger, FromPool) : ledger_(ledger), pooled_(true) {}
  DayLedger& ledger_;
  bool pooled_ = false;  // a segment's ledger, given back to the pool with its listener
};
// Empties a ledger for another scan.
void clear_day_ledger(DayLedger& ledger);

// The bulletins' tally of the logons inside the window: counts by weekday, their total and the
// window's title dates. An inactive window gives `whole` unchanged.
[[nodiscard]] CallerTally windowed_tally(const CallerTally& whole, const DayLedger& ledger,
                                         const DateWindow& window);

}  // namespace nuvik
