// The statistics of one callers log beyond the bulletins' weekday counts: hours, nodes, months,
// speeds and callers, filled by a listener to the scan (one per segment of a parallel scan) and
// inside an optional date window. No I/O; the logon lines are read, never trusted.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "analysis/calendar.h"
#include "analysis/caller_tally.h"
#include "analysis/date_window.h"
#include "analysis/logon_listener.h"
#include "analysis/packed_text.h"

namespace nuvik::stats {

inline constexpr std::size_t kHours = 24;
// Node numbers 0 to kMaxNode are counted one by one; a larger one counts as unknown ("?").
inline constexpr std::size_t kMaxNode = 9999;
// Distinct connection speeds kept; a speed beyond them counts as unknown ("?").
inline constexpr std::size_t kMaxSpeeds = 256;
// A speed has at most this many digits (a larger number counts as unknown).
inline constexpr std::size_t kMaxSpeedDigits = 9;
// The callers' table holds at most this many distinct names and name bytes; a log with more is
// read again in parts (names by hash), so the top list stays exact within bounded memory.
inline constexpr std::size_t kMaxNames = std::size_t{1} << 19;
inline constexpr std::size_t kMaxNameBytes = std::size_t{32} << 20;

// The room for names that the segments of one parallel pass share: together they take at most
// one table's names and name bytes, however many segments the scan cuts and whenever they run,
// beside the whole pass's own table. A segment takes room in chunks as it meets new names; a
// name met in several segments takes room in each.
struct NameBudget {
  std::atomic<std::size_t> names{kMaxNames};
  std::atomic<std::size_t> bytes{kMaxNameBytes};
};

// One caller's logons as the table keeps them; the name's bytes live in the table's store.
struct NameSlot {
  std::uint64_t hash = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::int64_t logons = 0;  // 0: the slot is free
};

// Counts per caller name: open addressing in a table that doubles up to kMaxNames names. Only
// names whose hash falls in the part `residue` of `parts` are taken, so a log of too many names
// can be counted in several passes, one part each.
struct NameTable {
  std::vector<NameSlot> slots;
  std::vector<char> bytes;
  std::size_t used = 0;
  std::uint64_t parts = 1;
  std::uint64_t residue = 0;
  bool overflowed = false;  // a name did not fit: this pass's counts are not all there
  // Its own room ran out (a merged segment's running out leaves it unset). A pass that overflowed
  // without it met more names in its segments, counted once in each, than they share room for:
  // one table may still hold them all.
  bool full = false;
  // The names and name bytes it may hold: a table's limits, or what a segment's table has taken
  // from `budget` so far.
  std::size_t name_room = kMaxNames;
  std::size_t byte_room = kMaxNameBytes;
  NameBudget* budget = nullptr;
};

struct SpeedCount {
  std::uint64_t baud = 0;
  std::int64_t logons = 0;
};

// The whole statistics record: every count is of the logons inside the window (all of them
// without one). Totals add up: weekday, month (with month_unknown), hour (with hour_unknown),
// node (with node_unknown) and speed (with local and speed_unknown) each sum to `total`.
struct StatsTally {
  DateWindow window;
  std::int64_t total = 0;
  std::int64_t local = 0;  // logons whose line holds " LOCAL LOG ON": the speed LOCAL
  std::array<std::int64_t, kWeekdays> weekday{};  // by weekday index, 0 = Monday
  std::array<std::int64_t, kHours> hour{};
  std::int64_t hour_unknown = 0;
  std::array<std::array<std::int64_t, kHours>, kWeekdays> weekday_hour{};
  std::array<std::int64_t, kMaxNode + 1> node{};
  std::int64_t node_unknown = 0;
  std::array<std::int64_t, kCalendarMonths> month{};
  std::int64_t month_unknown = 0;               // a record date that is no real day
  std::array<SpeedCount, kMaxSpeeds> speeds{};  // in the order first met
  std::size_t speed_count = 0;
  // Open addressing over `speeds`: entry + 1, 0 for a free place.
  std::array<std::uint16_t, 4 * kMaxSpeeds> speed_places{};
  std::int64_t speed_unknown = 0;
  int first_day = kNoDay;  // earliest and latest real record date of a counted logon
  int last_day = kNoDay;
  // For a window's title: the earliest and latest record dates inside it, counted or not.
  DaySeen earliest_record;
  DaySeen latest_record;
  NameTable names;
  NameBudget segment_names;  // shared by the tallies of this pass's segments
  // The day and month of the last record date looked up.
  struct DayAndMonth {
    int day = kNoDay;
    int month = 0;  // 0 for a date that is no real day
  };
  LastDate<DayAndMonth> last_date;
};

// A fresh tally for one pass: the window and the part of the callers it keeps.
[[nodiscard]] std::unique_ptr<StatsTally> new_stats_tally(const DateWindow& window,
                                                          std::uint64_t name_parts = 1,
                                                          std::uint64_t name_residue = 0);

// The listener that fills `tally`. Record dates are listened to only when a window is active
// (they give its title dates). Segments of a parallel scan get tallies of their own, with the
// same window and part and a share of the pass's names room, merged back in log order.
class StatsListener final : public LogonListener {
 public:
  explicit StatsListener(StatsTally& tally) : tally_(&tally) {}

  void on_logon(const LogonEvent& event) override;
  void on_record_date(std::string_view date) override;
  [[nodiscard]] bool hears_record_dates() const override { return tally_->window.active; }
  [[nodiscard]] std::unique_ptr<LogonListener> new_segment() override;
  void merge_segment(LogonListener& segment) override;

 private:
  std::unique_ptr<StatsTally> own_;  // a segment's tally, which its listener owns
  StatsTally* tally_;
};

// One logon into the tally, as the listener does it; garbage lines count under "?" buckets.
void add_logon(StatsTally& tally, const LogonEvent& event);
// One record date, for a window's title dates; a date that is no real day changes nothing.
void add_record_date(StatsTally& tally, std::string_view date);
// Adds a later part of the log (a finished segment) to `whole`.
void merge_stats(StatsTally& whole, const StatsTally& segment);

// What one counted logon line holds, read from the line as it stands, from where the record rules
// found its markers. Fields that are not there or not digits are unknown (-1); speed_local for a
// line holding " LOCAL LOG ON".
struct LogonFields {
  std::string_view name;  // what precedes the first " called at "
  int hour = -1;          // the two digits right after it, 00 to 23
  int node = -1;          // the digits after the first " using Node ", up to kMaxNode
  bool local = false;
  std::int64_t speed = -1;  // the digits N of " at N baud" after the node number
  bool operator==(const LogonFields&) const = default;
};
[[nodiscard]] LogonFields read_logon_fields(const LogonEvent& event);

// Adds `logons` for `name` (when it falls in the table's part); sets `overflowed` when a new name
// does not fit.
void add_name(NameTable& table, std::string_view name, std::int64_t logons);
// A segment's table takes its room from `budget` instead of having a table's limits.
void share_budget(NameTable& table, NameBudget& budget);
// The hash that places a name in the table and in a part; any bytes, the empty name too.
[[nodiscard]] std::uint64_t name_hash(std::string_view name);

struct TopCaller {
  std::string_view name;  // into the table's store, or the tally's owner's copy
  std::int64_t logons = 0;
};
// The `count` names with the most logons, most first, equal counts by name (bytes ascending).
[[nodiscard]] std::vector<TopCaller> top_callers(const NameTable& table, std::size_t count);
// Merges several parts' top lists into one of `count`.
[[nodiscard]] std::vector<TopCaller> merge_top_lists(std::vector<TopCaller> all, std::size_t count);

// The name a used slot holds.
[[nodiscard]] std::string_view view_of(const NameTable& table, const NameSlot& slot);

}  // namespace nuvik::stats
