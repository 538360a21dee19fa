// A listener to the scan beyond the weekday counts (nuvik-stats' hours, nodes, speeds, callers
// and date windows): told of every record date and every counted logon, in log order, by every
// reader alike. An interface whose every part does nothing by default, so the scanner knows
// nothing of who listens, and a listener overrides only what it hears.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace nuvik {

struct LogonEvent {
  std::string_view line;  // the counted logon piece's text, without its line end
  std::string_view date;  // the current record date as it stands in the log (may be empty)
  int weekday = 0;        // the weekday index the logon is counted under
  // Where the record rules found the first " called at " and the first " using Node " in `line`,
  // which every counted logon holds (npos in an event made by hand without them).
  std::size_t called_at = std::string_view::npos;
  std::size_t using_node_at = std::string_view::npos;
};

struct LogonListener {
  virtual ~LogonListener() = default;
  // A logon that the tally counts, with the record date it is counted under.
  virtual void on_logon(const LogonEvent& /*event*/) {}
  // A record's second line set the current date (every record that has a logon line, counted
  // or not, local or not); `date` may be empty. Told only when hears_record_dates says so.
  virtual void on_record_date(std::string_view /*date*/) {}
  // Asked once a scan, so that no reader does work for every record that nobody hears.
  [[nodiscard]] virtual bool hears_record_dates() const { return true; }
  // For a scan in segments on several threads: a fresh listener for one segment, which the scan
  // owns and hands to merge_segment in log order once the segment is done, or destroys unmerged
  // when it gives the segment up (it reads that part again in order). Null when no more can be
  // had, and by default: the scan then reads the log in one pass, heard by this listener alone.
  [[nodiscard]] virtual std::unique_ptr<LogonListener> new_segment() { return nullptr; }
  // Adds what a finished segment heard, `segment` being one that new_segment of this very
  // listener made; the scan destroys it afterwards.
  virtual void merge_segment(LogonListener& /*segment*/) {}
};

}  // namespace nuvik
