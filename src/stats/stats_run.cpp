#include "stats/stats_run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/callers_log.h"
#include "analysis/date_window.h"
#include "platform/diagnostics.h"
#include "platform/file_replace.h"
#include "platform/process.h"
#include "platform/shared_file.h"
#include "platform/text_stream.h"
#include "stats/stats_options.h"
#include "stats/stats_progress.h"
#include "stats/stats_report_html.h"
#include "stats/stats_report_json.h"
#include "stats/stats_report_text.h"
#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

constexpr std::size_t kLogBuffer = 192 * 1024;  // three blocks of the block scanner, as nuvik

// The log, opened once for all the passes: a BBS that starts a new log meanwhile (the old one
// renamed, a new one at its path) changes nothing that the later passes read.
struct LogFile {
  platform::FileHandle file;
  bool regular = false;  // a file, which can be read again
  int passes = 0;        // read so far
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile() { (void)platform::close_file(file); }
};

// Where a read of the log stopped.
struct PassEnd {
  std::uint64_t end = 0;  // the offset it reached
  bool ctrl_z = false;    // the log ended at a Ctrl-Z, wherever the read then stood
};

// Whether a later read went through the very bytes of the first one. The BBS only appends, so
// equal ends are equal bytes; a Ctrl-Z that ended the first read ends every later one too.
bool same_bytes(const PassEnd& first, const PassEnd& later) {
  return first.ctrl_z ? later.ctrl_z : !later.ctrl_z && later.end == first.end;
}

// How one read of the log went.
struct PassResult {
  bool ok = false;
  std::string_view doing;  // "cannot open", "cannot read"
  int error = 0;
  std::string_view cause;  // our own words, when the system's do not say it
  PassEnd end;
};

struct PassPlan {
  bool exclude_local = false;
  std::string label;  // for the progress bar
  SegmentTuning tuning;
};

PassHook g_pass_hook = nullptr;

void report_failure(std::string_view path, const PassResult& result) {
  platform::MessageLine line;
  platform::add_text(line, kProgram);
  platform::add_text(line, ": ");
  platform::add_text(line, result.doing);
  platform::add_text(line, " ");
  platform::add_outside_text(line, path);
  platform::add_text(line, ": ");
  platform::add_text(line,
                     result.cause.empty() ? platform::error_text(result.error) : result.cause);
  (void)platform::emit_to_standard_error(line);
}

PassResult open_log(std::string_view path, LogFile& log) {
  PassResult result;
  if (!platform::open_shared_log(path, log.file)) {
    result.doing = "cannot open";
    result.error = log.file.error;
    return result;
  }
  log.regular = log.file.identity.regular;
  result.ok = true;
  return result;
}

// One read of the log as the bulletins read it: the first line to the header rule, the rest to
// the scan, `listener` listening. A read after the first starts again at the file's start; with
// `bound` it stops where the first read did, on one thread (the segmented scan reads a file to
// its end as found): at the first read's end, or at the Ctrl-Z that ended it, wherever the first
// read's own reader then stood.
PassResult read_log(LogFile& log, const PassPlan& plan, LogonListener&& listener,
                    CallerTally& tally, const PassEnd* bound = nullptr) {
  static std::array<char, kLogBuffer + platform::kReadSlack> buffer;
  PassResult result;
  const int fd = log.file.fd;
  const std::uint64_t end =
      bound == nullptr || bound->ctrl_z ? std::numeric_limits<std::uint64_t>::max() : bound->end;
  platform::TextReader reader = bound != nullptr
                                    ? platform::text_reader_for_range(fd, 0, end, buffer)
                                    : platform::text_reader_for_fd(fd, buffer);
  if (log.passes > 0 && bound == nullptr && !platform::move_reader_to(reader, 0)) {
    result.doing = "cannot read";
    result.error = reader.error;
    return result;
  }
  std::atomic<std::uint64_t> done{0};  // bytes of the log read so far, for the bar
  Progress progress;
  std::uint64_t size = 0;  // stays 0 for a pipe or a device: no bar
  (void)platform::regular_file_length(fd, size);
  size = std::min(size, end);
  if (size > kProgressMinBytes && platform::standard_error_is_terminal()) {
    start_progress(progress, done, size, plan.label);
  }
  // The statistics never show the console: no caller numbers on its progress row.
  ScanOptions options;
  options.exclude_local = plan.exclude_local;
  options.listener = &listener;
  options.numbers_shown = false;
  options.scanned_bytes = &done;
  options.tuning = plan.tuning;
  const bool read_ok = scan_callers_log(reader, tally, options);
  stop_progress(progress);
  ++log.passes;
  if (g_pass_hook != nullptr) g_pass_hook(log.passes);
  if (!read_ok) {
    result.doing = "cannot read";
    result.error = reader.error;
    if (reader.cut_short) result.cause = kLogCutShortCause;
    return result;
  }
  result.end = PassEnd{reader.bytes_read, reader.ctrl_z_seen};
  result.ok = true;
  return result;
}

// A read after the first, of the first one's bytes. Read as a whole file first, so that the scan
// can take threads; when that read ends elsewhere (the BBS appended to the log meanwhile), it is
// read once more, bounded to those bytes. `one_thread` reads it bounded at once. `begin` gives a
// fresh listener for each read.
template <typename Begin>
PassResult read_again(LogFile& log, const PassPlan& plan, const PassEnd& first, Begin begin,
                      CallerTally& tally, bool one_thread = false) {
  for (const PassEnd* bound : {static_cast<const PassEnd*>(nullptr), &first}) {
    if (bound == nullptr && one_thread) continue;
    tally = CallerTally{};
    const PassResult result = read_log(log, plan, begin(), tally, bound);
    if (!result.ok || same_bytes(first, result.end)) return result;
  }
  PassResult changed;
  changed.doing = "cannot read";
  changed.cause = "the log was cut short or rewritten while it was read again";
  return changed;
}

std::vector<RankedCaller> ranked(const NameTable& table, std::size_t count) {
  std::vector<RankedCaller> out;
  for (const TopCaller& caller : top_callers(table, count)) {
    out.push_back(RankedCaller{std::string(caller.name), caller.logons});
  }
  return out;
}

// The names whose hash leaves `residue` modulo `modulus`.
struct NamePart {
  std::uint64_t modulus = 1;
  std::uint64_t residue = 0;
  bool one_thread = false;  // read without segments, whose tables share one table's room
};

// The parts to read after a pass of `names` overflowed: its two halves, or the same part on one
// thread when only its segments ran short of their shared room and met mostly the same callers
// (the pass's own table took at most half a table of them). Each segment takes room for the
// callers it meets, so callers met all over the log fill the room many times over, though one
// table holds them all.
void split_after_overflow(const NameTable& names, const NamePart& part,
                          std::vector<NamePart>& parts) {
  if (!names.full && 2 * names.used <= kMaxNames && !part.one_thread) {
    parts.push_back({part.modulus, part.residue, true});
    return;
  }
  parts.push_back({part.modulus * 2, part.residue, false});
  parts.push_back({part.modulus * 2, part.residue + part.modulus, false});
}

// A log whose names overflowed the table, read again a part of the names at a time (by hash),
// each part split again if it overflows too. Exact: every name falls in exactly one part, and
// every part is read from the bytes of the first pass.
PassResult rank_in_parts(LogFile& log, const PassPlan& plan, const PassEnd& first,
                         const DateWindow& window, std::size_t count, std::vector<NamePart> parts,
                         std::vector<RankedCaller>& top) {
  std::vector<RankedCaller> kept;  // each part's top list; they own the names' bytes
  while (!parts.empty()) {
    const NamePart part = parts.back();
    parts.pop_back();
    std::unique_ptr<StatsTally> tally;
    const auto begin = [&] {
      tally = new_stats_tally(window, part.modulus, part.residue);
      return StatsListener(*tally);
    };
    CallerTally ignored;
    PassPlan part_plan = plan;
    part_plan.label = "pass " + std::to_string(log.passes + 1);
    const PassResult result = read_again(log, part_plan, first, begin, ignored, part.one_thread);
    if (!result.ok) return result;
    if (tally->names.overflowed) {
      split_after_overflow(tally->names, part, parts);
      continue;
    }
    for (RankedCaller& caller : ranked(tally->names, count)) kept.push_back(std::move(caller));
  }
  std::vector<TopCaller> all;
  all.reserve(kept.size());
  for (const RankedCaller& caller : kept) all.push_back(TopCaller{caller.name, caller.logons});
  top.clear();
  for (const TopCaller& caller : merge_top_lists(std::move(all), count)) {
    top.push_back(RankedCaller{std::string(caller.name), caller.logons});
  }
  PassResult done;
  done.ok = true;
  return done;
}

std::string formatted(const StatsRequest& request, const StatsReport& report) {
  switch (request.format) {
    case ReportFormat::json:
      return json_report(report);
    case ReportFormat::csv: {
      std::string out;
      for (std::size_t k = 0; k < request.tables.size(); ++k) {
        if (k > 0) out += "\r\n";  // an empty line between tables
        out += csv_table(report, request.tables[k]);
      }
      return out;
    }
    case ReportFormat::html:
      return html_report(report, request.title);
    case ReportFormat::text:
      break;
  }
  return text_report(report);
}

// CSV tables alone cannot say that the top list is approximate: only the summary table has a
// top_exact row. Asked for without it, the run says so on standard error.
constexpr std::string_view kApproximateTop =
    ": the top list is approximate: too many names, and the log could not be read again";

bool top_unmarked(const StatsRequest& request, const StatsReport& report) {
  const auto asked = [&](CsvTable table) {
    return std::find(request.tables.begin(), request.tables.end(), table) != request.tables.end();
  };
  return request.format == ReportFormat::csv && !report.top_exact && asked(CsvTable::top) &&
         !asked(CsvTable::summary);
}

int write_out(std::string_view text) {
  if (platform::write_standard_output(text)) return kExitResult;
  platform::MessageLine line;
  platform::add_text(line, kProgram);
  platform::add_text(line, ": cannot write to standard output");
  (void)platform::emit_to_standard_error(line);
  return kExitLogFailure;
}

void report_output_failure(std::string_view path, std::string_view cause) {
  platform::MessageLine line;
  platform::add_text(line, kProgram);
  platform::add_text(line, ": cannot write ");
  platform::add_outside_text(line, path);
  platform::add_text(line, ": ");
  platform::add_text(line, cause);
  (void)platform::emit_to_standard_error(line);
}

// The report replaces --output's file only once it is whole; a failure leaves the old one.
int write_report(const StatsRequest& request, std::string_view text) {
  if (request.output_path.empty()) return write_out(text);
  const platform::ReplaceResult replaced = platform::replace_file(request.output_path, text);
  if (replaced.ok) return kExitResult;
  report_output_failure(request.output_path, platform::error_text(replaced.error));
  return kExitLogFailure;
}

// The report would replace the very log it reads, were --output to name it.
bool output_is_log(const StatsRequest& request, const LogFile& log) {
  platform::FileIdentity output;
  return !request.output_path.empty() && platform::identify_path(request.output_path, output) &&
         platform::same_regular_file(output, log.file.identity);
}

}  // namespace

void set_pass_hook(PassHook hook) { g_pass_hook = hook; }

int run_stats(int argc, const char* const* argv, const SegmentTuning& tuning) {
  // First of all: --help and --version write to standard output too, and a reader that has gone
  // must give the one line of a failed write, never a silent death by SIGPIPE.
  platform::ignore_write_signals();
  const StatsRequest request = read_stats_command_line(argc, argv);
  switch (request.action) {
    case StatsAction::help:
      return write_out(stats_usage());
    case StatsAction::version:
      return write_out(std::string(kProgram) + " " + std::string(kStatsVersion) + "\n" +
                       std::string(platform::kLicenceLine));
    case StatsAction::usage_error:
      platform::report_usage_error(kProgram, request.usage.argument, request.usage.words);
      return kExitUsage;
    case StatsAction::run:
      break;
  }
  const std::string_view path = request.log_path;
  LogFile log;
  const PassResult opened = open_log(path, log);
  if (!opened.ok) {
    report_failure(path, opened);
    return kExitLogFailure;
  }
  if (output_is_log(request, log)) {
    report_output_failure(request.output_path, "it is the callers log");
    return kExitLogFailure;
  }
  PassPlan plan;
  plan.exclude_local = request.exclude_local;
  plan.tuning = tuning;

  int latest_day = kNoDay;
  PassEnd first_end;  // every later pass reads the bytes of the first
  if (request.window.days > 0) {
    if (!log.regular) {
      PassResult refused;
      refused.doing = "cannot read";
      refused.cause = "--days reads the log twice: it must be a regular file";
      report_failure(path, refused);
      return kExitLogFailure;
    }
    plan.label = "pass 1";
    // The bulletins' ledger of days, for its latest real record date: its segment hooks let the
    // scan take threads, as the main pass does.
    const auto ledger = std::make_unique<DayLedger>();
    CallerTally ignored;
    const PassResult first = read_log(log, plan, DayLedgerListener(*ledger), ignored);
    if (!first.ok) {
      report_failure(path, first);
      return kExitLogFailure;
    }
    first_end = first.end;
    latest_day = ledger->latest_day;
    plan.label = "pass 2";
  }
  const DateWindow window = resolve_window(request.window, latest_day);
  std::unique_ptr<StatsTally> tally;
  const auto begin = [&] {
    tally = new_stats_tally(window);
    return StatsListener(*tally);
  };
  CallerTally bulletin;
  const bool main_pass_first = log.passes == 0;
  const PassResult main_pass = main_pass_first ? read_log(log, plan, begin(), bulletin)
                                               : read_again(log, plan, first_end, begin, bulletin);
  if (!main_pass.ok) {
    report_failure(path, main_pass);
    return kExitLogFailure;
  }
  if (main_pass_first) first_end = main_pass.end;

  StatsReport report;
  report.tally = tally.get();
  report.log_path = request.log_path;
  report.local_counted = !request.exclude_local;
  report.top_asked = request.top;
  if (window.active) {
    window_title_dates(window, tally->earliest_record, tally->latest_record, bulletin);
  }
  report.from_date = bulletin.from_date;
  report.to_date = bulletin.to_date;
  report.top = ranked(tally->names, request.top);
  if (tally->names.overflowed) {
    // Read again in parts when the log is a file; a pipe keeps what the table held.
    report.top_exact = false;
    if (log.regular) {
      std::vector<NamePart> parts;
      split_after_overflow(tally->names, NamePart{}, parts);
      // The parts give the whole list anew: the main pass's names (a full table) go first.
      tally->names = NameTable{};
      const PassResult ranking =
          rank_in_parts(log, plan, first_end, window, request.top, std::move(parts), report.top);
      if (!ranking.ok) {
        report_failure(path, ranking);
        return kExitLogFailure;
      }
      report.top_exact = true;
    }
  }
  find_busiest(report);
  const int status = write_report(request, formatted(request, report));
  if (status == kExitResult && top_unmarked(request, report)) {
    platform::MessageLine line;
    platform::add_text(line, kProgram);
    platform::add_text(line, kApproximateTop);
    (void)platform::emit_to_standard_error(line);
  }
  return status;
}

}  // namespace nuvik::stats
