#include "stats/stats_tally.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "analysis/record_rules.h"

namespace nuvik::stats {
namespace {

constexpr std::size_t kHourDigits = 2;
constexpr std::string_view kSpeedMarker = " at ";
constexpr std::string_view kBaudMarker = " baud";
constexpr std::size_t kMaxNodeDigits = 4;  // kMaxNode has four
constexpr std::size_t kFirstNameSlots = 1024;
// A segment's table takes room from its pass's budget as much as it holds already, from the
// first of these on and up to the last, so that the threads seldom meet on it and a segment of a
// few callers takes little: what a segment takes and never uses is less than it uses, or than
// the largest chunk.
constexpr std::size_t kFirstNameChunk = 16;
constexpr std::size_t kLargestNameChunk = 1024;
constexpr std::size_t kFirstByteChunk = 256;
constexpr std::size_t kLargestByteChunk = std::size_t{16} << 10;
constexpr std::int64_t kLargestSpeed = 999'999'999;  // kMaxSpeedDigits nines

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits at `at`: their value (capped above `cap` as cap + 1) and where they end.
struct Digits {
  std::int64_t value = -1;  // -1: no digit there
  std::size_t end = 0;
};
Digits read_digits(std::string_view line, std::size_t at, std::size_t max_digits,
                   std::int64_t cap) {
  Digits digits;
  digits.end = at;
  std::int64_t value = 0;
  std::size_t count = 0;
  while (digits.end < line.size() && is_digit(line[digits.end])) {
    if (++count <= max_digits) value = value * 10 + (line[digits.end] - '0');
    ++digits.end;
  }
  if (count == 0) return digits;
  digits.value = count > max_digits || value > cap ? cap + 1 : value;
  return digits;
}

// The first `byte` at or after `from`, eight bytes at a time: the lines are short, shorter than
// a library search pays off for.
std::size_t find_byte(std::string_view line, std::size_t from, char byte) {
  std::size_t at = from;
  for (; at + 8 <= line.size(); at += 8) {
    const std::uint64_t found =
        equal_bytes(load_8(line.data() + at), static_cast<unsigned char>(byte));
    if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
  }
  for (; at < line.size(); ++at) {
    if (line[at] == byte) return at;
  }
  return std::string_view::npos;
}

// Byte by byte: the texts compared here are a few bytes long, shorter than a library call.
bool same_bytes(const char* a, const char* b, std::size_t length) {
  for (std::size_t k = 0; k < length; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

bool holds_at(std::string_view line, std::size_t at, std::string_view marker) {
  return at <= line.size() && line.size() - at >= marker.size() &&
         same_bytes(line.data() + at, marker.data(), marker.size());
}

// Whether " LOCAL LOG ON" stands anywhere in the line. It cannot overlap " called at " except
// by starting at that marker's last blank, so it lies wholly in the name or in the rest from that
// blank on; the rest of a plain logon line holds no 'L' at all, which one byte search shows.
bool holds_local_marker(std::string_view line, std::size_t called) {
  constexpr std::string_view kLocal = rules::kLocalMarker;
  if (called == std::string_view::npos) return line.find(kLocal) != std::string_view::npos;
  if (called >= kLocal.size() && line.substr(0, called).find(kLocal) != std::string_view::npos) {
    return true;
  }
  const std::string_view rest = line.substr(called + rules::kCalledAtMarker.size() - 1);
  return find_byte(rest, 0, kLocal[1]) != std::string_view::npos &&
         rest.find(kLocal) != std::string_view::npos;
}

constexpr std::uint64_t kMixA = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kMixB = 0xBF58476D1CE4E5B9ull;

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 31;
  h *= kMixB;
  h ^= h >> 29;
  return h;
}

void grow_names(NameTable& table) {
  std::vector<NameSlot> old;
  old.swap(table.slots);
  table.slots.assign(old.empty() ? kFirstNameSlots : old.size() * 2, NameSlot{});
  const std::size_t mask = table.slots.size() - 1;
  for (const NameSlot& slot : old) {
    if (slot.logons == 0) continue;
    std::size_t at = slot.hash & mask;
    while (table.slots[at].logons != 0) at = (at + 1) & mask;
    table.slots[at] = slot;
  }
}

void add_speed(StatsTally& tally, std::uint64_t baud, std::int64_t logons) {
  const std::size_t mask = tally.speed_places.size() - 1;
  std::size_t at = mix(baud * kMixA) & mask;
  for (;; at = (at + 1) & mask) {
    const std::uint16_t place = tally.speed_places[at];
    if (place == 0) break;
    SpeedCount& speed = tally.speeds[place - 1u];
    if (speed.baud == baud) {
      speed.logons += logons;
      return;
    }
  }
  if (tally.speed_count == kMaxSpeeds) {
    tally.speed_unknown += logons;
    return;
  }
  tally.speeds[tally.speed_count] = SpeedCount{baud, logons};
  tally.speed_places[at] = static_cast<std::uint16_t>(++tally.speed_count);
}

// The day and month of a record date, through the tally's memo of the last one.
const StatsTally::DayAndMonth& lookup_day(StatsTally& tally, std::string_view date) {
  return tally.last_date.of(date, [](std::string_view text) {
    StatsTally::DayAndMonth found;
    found.day = day_of_date_text(text);
    if (found.day != kNoDay) found.month = month_of_day(found.day);
    return found;
  });
}

void take_earlier(DaySeen& whole, const DaySeen& later) {
  if (later.day != kNoDay && (whole.day == kNoDay || later.day < whole.day)) whole = later;
}
void take_later(DaySeen& whole, const DaySeen& later) {
  if (later.day != kNoDay && (whole.day == kNoDay || later.day > whole.day)) whole = later;
}

// `wanted` taken from `pool`, or nothing when it has less left. Never a part: a segment that got
// a part might fit its names into it where a whole chunk would have left another short, and
// which segment asked first would then decide whether the pass overflows.
std::size_t take_from(std::atomic<std::size_t>& pool, std::size_t wanted) {
  std::size_t left = pool.load(std::memory_order_relaxed);
  while (left >= wanted &&
         !pool.compare_exchange_weak(left, left - wanted, std::memory_order_relaxed)) {
  }
  return left >= wanted ? wanted : 0;
}

// Room for one more name of `length` bytes: there already, or taken from the table's budget.
bool make_room(NameTable& table, std::size_t length) {
  const bool names_short = table.used >= table.name_room;
  const std::size_t bytes_needed = table.bytes.size() + length;
  const bool bytes_short = bytes_needed > table.byte_room;
  if (!names_short && !bytes_short) return true;
  if (table.budget == nullptr) return false;
  if (names_short) {
    table.name_room += take_from(table.budget->names,
                                 std::clamp(table.name_room, kFirstNameChunk, kLargestNameChunk));
  }
  if (bytes_short) {
    const std::size_t chunk = std::clamp(table.byte_room, kFirstByteChunk, kLargestByteChunk);
    table.byte_room +=
        take_from(table.budget->bytes, std::max(chunk, bytes_needed - table.byte_room));
  }
  return table.used < table.name_room && bytes_needed <= table.byte_room;
}

template <std::size_t N>
void add_all(std::array<std::int64_t, N>& to, const std::array<std::int64_t, N>& from) {
  for (std::size_t k = 0; k < N; ++k) to[k] += from[k];
}

bool ranks_before(const TopCaller& a, const TopCaller& b) {
  if (a.logons != b.logons) return a.logons > b.logons;
  return a.name < b.name;
}

}  // namespace

std::unique_ptr<StatsTally> new_stats_tally(const DateWindow& window, std::uint64_t name_parts,
                                            std::uint64_t name_residue) {
  auto tally = std::make_unique<StatsTally>();
  tally->window = window;
  tally->names.parts = name_parts == 0 ? 1 : name_parts;
  tally->names.residue = name_residue % tally->names.parts;
  return tally;
}

void StatsListener::on_logon(const LogonEvent& event) { add_logon(*tally_, event); }

void StatsListener::on_record_date(std::string_view date) { add_record_date(*tally_, date); }

std::unique_ptr<LogonListener> StatsListener::new_segment() {
  StatsTally& whole = *tally_;
  auto segment = std::make_unique<StatsListener>(*tally_);
  segment->own_ = new_stats_tally(whole.window, whole.names.parts, whole.names.residue);
  segment->tally_ = segment->own_.get();
  share_budget(segment->tally_->names, whole.segment_names);
  return segment;
}

// Neither a merge nor a drop gives a segment's room back: whether a pass overflows then depends
// only on the names of its segments, never on which of them ran at once.
void StatsListener::merge_segment(LogonListener& segment) {
  merge_stats(*tally_, *static_cast<StatsListener&>(segment).tally_);
}

LogonFields read_logon_fields(const LogonEvent& event) {
  const std::string_view line = event.line;
  LogonFields fields;
  const std::size_t called = event.called_at;
  fields.name = line.substr(0, called);
  fields.local = holds_local_marker(line, called);
  if (called == std::string_view::npos) return fields;
  const std::size_t hour_at = called + rules::kCalledAtMarker.size();
  if (line.size() - hour_at >= kHourDigits && is_digit(line[hour_at]) &&
      is_digit(line[hour_at + 1])) {
    const int hour = (line[hour_at] - '0') * 10 + (line[hour_at + 1] - '0');
    if (hour < static_cast<int>(kHours)) fields.hour = hour;
  }
  const std::size_t using_node = event.using_node_at;
  if (using_node == std::string_view::npos) return fields;
  const Digits node = read_digits(line, using_node + rules::kUsingNodeMarker.size(), kMaxNodeDigits,
                                  static_cast<std::int64_t>(kMaxNode));
  if (node.value >= 0 && node.value <= static_cast<std::int64_t>(kMaxNode)) {
    fields.node = static_cast<int>(node.value);
  }
  if (fields.local) return fields;
  // Most lines go on with the speed right after the node number.
  const std::size_t at =
      holds_at(line, node.end, kSpeedMarker) ? node.end : line.find(kSpeedMarker, node.end);
  if (at == std::string_view::npos) return fields;
  const Digits speed = read_digits(line, at + kSpeedMarker.size(), kMaxSpeedDigits, kLargestSpeed);
  if (speed.value < 0 || speed.value > kLargestSpeed || !holds_at(line, speed.end, kBaudMarker)) {
    return fields;
  }
  fields.speed = speed.value;
  return fields;
}

void add_logon(StatsTally& tally, const LogonEvent& event) {
  const StatsTally::DayAndMonth found = lookup_day(tally, event.date);
  const int day = found.day;
  if (tally.window.active && (day == kNoDay || !tally.window.keeps(day))) return;
  ++tally.total;
  // Always 0 to 6 from the scan; anything else would be a fault of the caller, kept in range.
  const auto weekday = event.weekday >= 0 && event.weekday < static_cast<int>(kWeekdays)
                           ? static_cast<std::size_t>(event.weekday)
                           : 0;
  ++tally.weekday[weekday];
  if (day == kNoDay) {
    ++tally.month_unknown;
  } else {
    ++tally.month[static_cast<std::size_t>(found.month)];
    if (tally.first_day == kNoDay || day < tally.first_day) tally.first_day = day;
    if (day > tally.last_day) tally.last_day = day;
  }
  const LogonFields fields = read_logon_fields(event);
  if (fields.hour >= 0) {
    const auto hour = static_cast<std::size_t>(fields.hour);
    ++tally.hour[hour];
    ++tally.weekday_hour[weekday][hour];
  } else {
    ++tally.hour_unknown;
  }
  if (fields.node >= 0) {
    ++tally.node[static_cast<std::size_t>(fields.node)];
  } else {
    ++tally.node_unknown;
  }
  if (fields.local) {
    ++tally.local;
  } else if (fields.speed >= 0) {
    add_speed(tally, static_cast<std::uint64_t>(fields.speed), 1);
  } else {
    ++tally.speed_unknown;
  }
  add_name(tally.names, fields.name, 1);
}

void add_record_date(StatsTally& tally, std::string_view date) {
  const int day = lookup_day(tally, date).day;
  if (day == kNoDay || !tally.window.keeps(day)) return;
  if (tally.earliest_record.day == kNoDay || day < tally.earliest_record.day) {
    tally.earliest_record.day = day;
    tally.earliest_record.text.assign(date);
  }
  if (day > tally.latest_record.day) {
    tally.latest_record.day = day;
    tally.latest_record.text.assign(date);
  }
}

void merge_stats(StatsTally& whole, const StatsTally& segment) {
  whole.total += segment.total;
  whole.local += segment.local;
  add_all(whole.weekday, segment.weekday);
  add_all(whole.hour, segment.hour);
  whole.hour_unknown += segment.hour_unknown;
  for (std::size_t day = 0; day < kWeekdays; ++day) {
    add_all(whole.weekday_hour[day], segment.weekday_hour[day]);
  }
  add_all(whole.node, segment.node);
  whole.node_unknown += segment.node_unknown;
  add_all(whole.month, segment.month);
  whole.month_unknown += segment.month_unknown;
  for (std::size_t k = 0; k < segment.speed_count; ++k) {
    add_speed(whole, segment.speeds[k].baud, segment.speeds[k].logons);
  }
  whole.speed_unknown += segment.speed_unknown;
  if (segment.first_day != kNoDay &&
      (whole.first_day == kNoDay || segment.first_day < whole.first_day)) {
    whole.first_day = segment.first_day;
  }
  whole.last_day = std::max(whole.last_day, segment.last_day);
  take_earlier(whole.earliest_record, segment.earliest_record);
  take_later(whole.latest_record, segment.latest_record);
  for (const NameSlot& slot : segment.names.slots) {
    if (slot.logons != 0) add_name(whole.names, view_of(segment.names, slot), slot.logons);
  }
  whole.names.overflowed = whole.names.overflowed || segment.names.overflowed;
}

std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = kMixA ^ (name.size() * kMixB);
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) h = mix((h ^ load_8(name.data() + at)) * kMixA);
  if (at < name.size()) h = mix((h ^ load_up_to_8(name.data() + at, name.size() - at)) * kMixA);
  return mix(h);
}

void add_name(NameTable& table, std::string_view name, std::int64_t logons) {
  const std::uint64_t hash = name_hash(name);
  if (table.parts > 1 && hash % table.parts != table.residue) return;
  if (table.slots.empty()) grow_names(table);
  for (;;) {
    const std::size_t mask = table.slots.size() - 1;
    std::size_t at = hash & mask;
    for (; table.slots[at].logons != 0; at = (at + 1) & mask) {
      NameSlot& slot = table.slots[at];
      if (slot.hash == hash && slot.length == name.size() &&
          same_bytes(table.bytes.data() + slot.offset, name.data(), name.size())) {
        slot.logons += logons;
        return;
      }
    }
    if (!make_room(table, name.size())) {
      table.overflowed = true;
      table.full = true;
      return;
    }
    // At most half full, so a probe ends soon.
    if (2 * (table.used + 1) > table.slots.size()) {
      grow_names(table);
      continue;
    }
    NameSlot& slot = table.slots[at];
    slot.hash = hash;
    slot.offset = static_cast<std::uint32_t>(table.bytes.size());
    slot.length = static_cast<std::uint32_t>(name.size());
    slot.logons = logons;
    table.bytes.insert(table.bytes.end(), name.begin(), name.end());
    ++table.used;
    return;
  }
}

void share_budget(NameTable& table, NameBudget& budget) {
  table.budget = &budget;
  table.name_room = 0;
  table.byte_room = 0;
}

std::string_view view_of(const NameTable& table, const NameSlot& slot) {
  return {table.bytes.data() + slot.offset, slot.length};
}

std::vector<TopCaller> top_callers(const NameTable& table, std::size_t count) {
  std::vector<TopCaller> all;
  all.reserve(table.used);
  for (const NameSlot& slot : table.slots) {
    if (slot.logons != 0) all.push_back(TopCaller{view_of(table, slot), slot.logons});
  }
  return merge_top_lists(std::move(all), count);
}

std::vector<TopCaller> merge_top_lists(std::vector<TopCaller> all, std::size_t count) {
  const std::size_t kept = std::min(count, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept), all.end(),
                    ranks_before);
  all.resize(kept);
  return all;
}

}  // namespace nuvik::stats
