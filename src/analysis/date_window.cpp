/*
 * Turns the window options into a range of days and works out the tally for that range after the
 * scan. Option texts become a WindowRequest, and resolve_window fixes its days once the latest
 * record date is known. During the scan a DayLedgerListener fills a DayLedger indexed by day
 * number; segments of a parallel scan fill ledgers of their own from a shared pool, which are then
 * merged in log order. windowed_tally finally adds up the ledger's days inside the window.
 */
#include "analysis/date_window.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace nuvik {
namespace {

constexpr std::size_t kMaxDaysDigits = 5;  // kMaxWindowDays has five

// Returns 0 for every refusal, which works because 0 is itself not a permitted number of days.
int parse_days(std::string_view text) {
  // The length limit keeps value at 99999 or less, so it cannot overflow; leading zeros count
  // towards it, so "00030" is 30 but "000030" is refused.
  if (text.empty() || text.size() > kMaxDaysDigits) return 0;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= kMaxWindowDays ? value : 0;
}

// Record dates and logons both look up their day here, sharing the ledger's remembered last date.
int ledger_day(DayLedger& ledger, std::string_view date) {
  return ledger.last_day.of(date, day_of_date_text);
}

// Made as segments first ask for them and kept for later scans: a ledger is large, and only a
// windowed scan in segments needs any.
std::array<std::unique_ptr<DayLedger>, kLedgerSegments>& segment_pool() {
  static std::array<std::unique_ptr<DayLedger>, kLedgerSegments> pool;
  return pool;
}

// The day must be a valid ledger index, since it is not checked here.
DaySeen seen_day(const DayLedger& ledger, int day) {
  DaySeen seen;
  seen.day = day;
  const auto at = static_cast<std::size_t>(day);
  seen.text.assign({ledger.first_text[at].data(), ledger.first_length[at]});
  return seen;
}

}  // namespace

// The tests run in order and the first problem found is the one reported, so a bad --from hides a
// bad --to. Each condition also stores the parsed value in the local request, which reaches the
// result only when every test passes; after a problem the caller gets the inactive default.
ParsedWindow parse_window_options(const std::string_view* from, const std::string_view* to,
                                  const std::string_view* days) {
  ParsedWindow parsed;
  WindowRequest request;
  if (from != nullptr && (request.from_day = parse_typed_date(*from)) == kNoDay) {
    parsed.problem = WindowProblem::bad_from;
    parsed.option = kFromOption;
  } else if (to != nullptr && (request.to_day = parse_typed_date(*to)) == kNoDay) {
    parsed.problem = WindowProblem::bad_to;
    parsed.option = kToOption;
  } else if (days != nullptr && (request.days = parse_days(*days)) == 0) {
    parsed.problem = WindowProblem::bad_days;
    parsed.option = kDaysOption;
  } else if (days != nullptr && (from != nullptr || to != nullptr)) {
    parsed.problem = WindowProblem::days_with_dates;
  } else if (from != nullptr && to != nullptr && request.from_day > request.to_day) {
    parsed.problem = WindowProblem::from_after_to;
  } else {
    parsed.request = request;
  }
  return parsed;
}

ParsedWindow read_window_options(const platform::CommandLine& line) {
  std::array<const std::string_view*, 3> given{};
  const std::array<std::string_view, 3> names = {kFromOption, kToOption, kDaysOption};
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Points at the value held by the command line, which is read before this function returns; an
    // option not given stays null.
    if (const platform::GivenOption* option = line.find(names[k])) given[k] = &option->value;
  }
  return parse_window_options(given[0], given[1], given[2]);
}

// The texts below name the limits in words.
static_assert(kMaxWindowDays == 36525 && kFirstCalendarYear == 1980 && kCalendarYears == 100);

// The texts for a bad value have no subject and read on from the option's name in ParsedWindow;
// the last two stand alone.
std::string_view window_problem_text(WindowProblem problem) {
  switch (problem) {
    case WindowProblem::none:
      return {};
    case WindowProblem::bad_from:
    case WindowProblem::bad_to:
      return "is not a real date written MM-DD-YY (1980 to 2079)";
    case WindowProblem::bad_days:
      return "is not a whole number of days from 1 to 36525";
    case WindowProblem::from_after_to:
      return "--from is after --to";
    case WindowProblem::days_with_dates:
      return "--days goes with neither --from nor --to";
  }
  return {};
}

DateWindow resolve_window(const WindowRequest& request, int latest_day) {
  DateWindow window;
  if (!request.active()) return window;
  window.active = true;
  // A number of days takes precedence over bounds; parse_window_options never lets both through.
  if (request.days > 0) {
    if (latest_day == kNoDay) {
      window.first_day = 0;
      window.last_day = -1;  // empty: nothing to end at
    } else {
      window.last_day = latest_day;
      // Both ends are included, hence the + 1: 7 days up to day 100 are days 94 to 100. Near the
      // start of the calendar the window is cut at day 0.
      window.first_day = std::max(0, latest_day - request.days + 1);
      window.named_first = window.first_day;
      window.named_last = window.last_day;
    }
    return window;
  }
  if (request.from_day != kNoDay) window.first_day = request.from_day;
  if (request.to_day != kNoDay) window.last_day = request.to_day;
  // An active request without days has at least one bound, so both names become real days; with
  // only --to, both are that day.
  window.named_first = request.from_day != kNoDay ? request.from_day : request.to_day;
  window.named_last = request.to_day != kNoDay ? request.to_day : request.from_day;
  return window;
}

void window_title_dates(const DateWindow& window, const DaySeen& earliest, const DaySeen& latest,
                        CallerTally& tally) {
  tally.from_known = true;
  // Testing earliest alone is enough, since windowed_tally sets latest whenever it sets earliest.
  if (earliest.day != kNoDay) {
    tally.from_date = earliest.text;
    tally.to_date = latest.text;
    return;
  }
  if (window.named_first == kNoDay) {
    tally.from_date = DateText{};
    tally.to_date = DateText{};
    return;
  }
  tally.from_date = log_date_text(window.named_first);
  tally.to_date = log_date_text(window.named_last);
}

DayLedgerListener::~DayLedgerListener() {
  // Only the claim is released; the old contents stay until new_segment clears them for the next
  // user.
  if (pooled_) ledger_.in_use = false;
}

void DayLedgerListener::on_record_date(std::string_view date) {
  DayLedger& ledger = ledger_;
  const int day = ledger_day(ledger, date);
  if (day == kNoDay) return;
  const auto at = static_cast<std::size_t>(day);
  // A length of 0 marks a day not seen yet, so later spellings of the same day do not replace the
  // first.
  if (ledger.first_length[at] == 0) {
    const std::size_t length = std::min(date.size(), kDateChars);
    std::memcpy(ledger.first_text[at].data(), date.data(), length);
    ledger.first_length[at] = static_cast<std::uint8_t>(length);
  }
  // The latest day by calendar, not the last in the log, as records may be out of order.
  ledger.latest_day = std::max(ledger.latest_day, day);
}

void DayLedgerListener::on_logon(const LogonEvent& event) {
  const int day = ledger_day(ledger_, event.date);
  // Logons without a real date are left out of the ledger, so an active window cannot count them.
  if (day != kNoDay) ++ledger_.logons[static_cast<std::size_t>(day)];
}

// Called by the scan on its own thread, before the segments' threads start.
std::unique_ptr<LogonListener> DayLedgerListener::new_segment() {
  for (std::unique_ptr<DayLedger>& ledger : segment_pool()) {
    if (ledger == nullptr) ledger = std::make_unique<DayLedger>();
    // Set anew for each ledger, because a failed exchange overwrites it with the value found.
    bool free = false;
    if (!ledger->in_use.compare_exchange_strong(free, true)) continue;
    // Cleared only after the claim, so a ledger still used by another segment is not wiped.
    clear_day_ledger(*ledger);
    // The constructor taking FromPool is private, so std::make_unique could not call it.
    return std::unique_ptr<LogonListener>(new DayLedgerListener(*ledger, FromPool{}));
  }
  return nullptr;
}

// The segment follows everything merged so far in the log, so a day's text already known stays.
void DayLedgerListener::merge_segment(LogonListener& segment_listener) {
  DayLedger& whole = ledger_;
  // The cast relies on the listener having come from new_segment. Segments must be merged in log
  // order, or a day's text would not be the first one in the log.
  const DayLedger& segment = static_cast<DayLedgerListener&>(segment_listener).ledger_;
  for (std::size_t day = 0; day < segment.logons.size(); ++day) {
    whole.logons[day] += segment.logons[day];
    if (whole.first_length[day] == 0 && segment.first_length[day] != 0) {
      whole.first_text[day] = segment.first_text[day];
      whole.first_length[day] = segment.first_length[day];
    }
  }
  whole.latest_day = std::max(whole.latest_day, segment.latest_day);
}

// The texts in first_text may stay, as a length of 0 hides them. in_use is left alone because
// new_segment calls this on a ledger it has just claimed.
void clear_day_ledger(DayLedger& ledger) {
  ledger.logons.fill(0);
  ledger.first_length.fill(0);
  ledger.latest_day = kNoDay;
  ledger.last_day = {};
}

CallerTally windowed_tally(const CallerTally& whole, const DayLedger& ledger,
                           const DateWindow& window) {
  if (!window.active) return whole;
  CallerTally tally;
  std::array<std::int64_t, kWeekdays> counts{};
  DaySeen earliest;
  DaySeen latest;
  // Keeps the loop inside the ledger's arrays; an empty window, 0 to -1, skips it.
  const int first = std::max(window.first_day, 0);
  const int last = std::min(window.last_day, kCalendarDays - 1);
  for (int day = first; day <= last; ++day) {
    const auto at = static_cast<std::size_t>(day);
    counts[static_cast<std::size_t>(weekday_of_day(day))] += ledger.logons[at];
    if (ledger.first_length[at] == 0) continue;
    if (earliest.day == kNoDay) earliest = seen_day(ledger, day);
    // Days are visited in rising order, so the last assignment leaves the latest day seen.
    latest = seen_day(ledger, day);
  }
  // The whole tally stops counting at the largest 32-bit count; a window never shows more.
  std::int64_t total = 0;
  for (std::size_t k = 0; k < kWeekdays; ++k) {
    // The cap applies to the running total, from Monday on: if Monday alone reaches INT32_MAX, the
    // other days show 0, and the total still equals the sum of the counts.
    const std::int64_t room = INT32_MAX - total;
    const std::int64_t count = std::min(counts[k], room);
    tally.counts[k] = static_cast<std::int32_t>(count);
    total += count;
  }
  tally.total = static_cast<std::int32_t>(total);
  window_title_dates(window, earliest, latest, tally);
  return tally;
}

}  // namespace nuvik
