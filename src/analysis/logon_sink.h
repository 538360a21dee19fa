// A listener to the scan beyond the weekday counts (nuvik-stats' hours, nodes, speeds, callers
// and date windows): told of every record date and every counted logon, in log order, by either
// reader alike. Plain function pointers and a context, so the scanner knows nothing of it.
#pragma once

#include <string_view>

namespace nuvik {

struct LogonEvent {
  std::string_view line;  // the counted logon piece's text, without its line end
  std::string_view date;  // the current record date as it stands in the log (may be empty)
  int weekday = 0;        // the weekday index the logon is counted under
};

struct LogonSink {
  void* context = nullptr;
  // A logon that the tally counts, with the record date it is counted under.
  void (*on_logon)(void* context, const LogonEvent& event) = nullptr;
  // A record's second line set the current date (every record that has a logon line, counted
  // or not, local or not); `date` may be empty.
  void (*on_record_date)(void* context, std::string_view date) = nullptr;
  // For a scan in segments on several threads: a fresh context for one segment (null when no more
  // can be had: the scan then stays on one thread), the merge of a finished segment's context
  // into this one, in log order (it frees the segment's), and the end of a segment the scan gave
  // up (it reads that part again in order), whose context is freed unmerged. Without all three
  // the scan stays on one thread.
  void* (*new_segment)(void* context) = nullptr;
  void (*merge_segment)(void* context, void* segment) = nullptr;
  void (*drop_segment)(void* segment) = nullptr;
};

}  // namespace nuvik
