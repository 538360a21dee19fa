#include "stats/stats_run.h"

#include <array>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "analysis/callers_log.h"
#include "platform/diagnostics.h"
#include "platform/process.h"
#include "platform/shared_file.h"
#include "platform/text_stream.h"
#include "stats/stats_options.h"
#include "stats/stats_progress.h"
#include "stats/stats_report_json.h"
#include "stats/stats_report_text.h"
#include "stats/stats_text.h"

namespace nuvik::stats {
namespace {

constexpr std::size_t kLogBuffer = 192 * 1024;  // three blocks of the block scanner, as nuvik

// How one read of the log went.
struct PassResult {
  bool ok = false;
  std::string_view doing;  // "cannot open", "cannot read"
  int error = 0;
  std::string_view cause;  // our own words, when the system's do not say it
  bool regular = false;    // the log is a file, which can be read again
};

struct PassPlan {
  std::string_view path;
  bool exclude_local = false;
  // Why the log must be a file that can be read again, when it must.
  std::string_view read_again_for;
  std::string label;  // for the progress bar
};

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

// One read of the log as the bulletins read it: the first line to the header rule, the rest to
// the scan, with `sink` listening.
PassResult read_log(const PassPlan& plan, const LogonSink& sink, CallerTally& tally) {
  static std::array<char, kLogBuffer + platform::kReadSlack> buffer;
  PassResult result;
  platform::FileHandle file;
  if (!platform::open_shared_log(plan.path, file)) {
    result.doing = "cannot open";
    result.error = file.error;
    return result;
  }
  result.regular = file.identity.regular;
  if (!plan.read_again_for.empty() && !result.regular) {
    platform::close_file(file);
    result.doing = "cannot read";
    result.cause = plan.read_again_for;
    return result;
  }
  std::atomic<std::uint64_t> done{0};  // bytes of the log read so far, for the bar
  Progress progress;
  std::uint64_t size = 0;  // stays 0 for a pipe or a device: no bar
  (void)platform::regular_file_length(file.fd, size);
  if (size > kProgressMinBytes && platform::standard_error_is_terminal()) {
    start_progress(progress, done, size, plan.label);
  }
  platform::TextReader reader = platform::text_reader_for_fd(file.fd, buffer);
  LineText first_line;
  bool read_ok = platform::read_line_piece(reader, first_line) != platform::ReadStatus::error;
  if (read_ok) {
    read_log_header(first_line.view(), tally);
    done.store(platform::reader_offset(reader), std::memory_order_relaxed);
    // The statistics never show the console: no caller numbers on its progress row.
    read_ok = scan_callers_log(reader, plan.exclude_local, tally, &sink, false, &done);
  }
  stop_progress(progress);
  platform::close_file(file);
  if (!read_ok) {
    result.doing = "cannot read";
    result.error = reader.error;
    return result;
  }
  result.ok = true;
  return result;
}

// The first pass of --days: only the latest real record date.
void note_latest_day(void* context, std::string_view date) {
  int& latest = *static_cast<int*>(context);
  const int day = day_of_date_text(date);
  if (day > latest) latest = day;
}

std::vector<RankedCaller> ranked(const NameTable& table, std::size_t count) {
  std::vector<RankedCaller> out;
  for (const TopCaller& caller : top_callers(table, count)) {
    out.push_back(RankedCaller{std::string(caller.name), caller.logons});
  }
  return out;
}

// A log whose names overflowed the table, read again a part of the names at a time (by hash),
// each part split again if it overflows too. Exact: every name falls in exactly one part.
PassResult rank_in_parts(const PassPlan& plan, const DateWindow& window, std::size_t count,
                         std::vector<RankedCaller>& top) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> parts = {{2, 0}, {2, 1}};
  std::vector<RankedCaller> kept;  // each part's top list; they own the names' bytes
  int pass = 2;
  while (!parts.empty()) {
    const auto [modulus, residue] = parts.back();
    parts.pop_back();
    const std::unique_ptr<StatsTally> tally = new_stats_tally(window, modulus, residue);
    const LogonSink sink = stats_sink(*tally);
    CallerTally ignored;
    PassPlan part_plan = plan;
    part_plan.label = "pass " + std::to_string(pass++);
    const PassResult result = read_log(part_plan, sink, ignored);
    if (!result.ok) return result;
    if (tally->names.overflowed) {
      parts.emplace_back(modulus * 2, residue);
      parts.emplace_back(modulus * 2, residue + modulus);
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
    case ReportFormat::text:
      break;
  }
  return text_report(report);
}

int write_out(std::string_view text) {
  if (platform::write_standard_output(text)) return kExitResult;
  platform::MessageLine line;
  platform::add_text(line, kProgram);
  platform::add_text(line, ": cannot write to standard output");
  (void)platform::emit_to_standard_error(line);
  return kExitLogFailure;
}

}  // namespace

int run_stats(int argc, const char* const* argv) {
  // First of all: --help and --version write to standard output too, and a reader that has gone
  // must give the one line of a failed write, never a silent death by SIGPIPE.
  platform::ignore_broken_pipes();
  const StatsRequest request = read_stats_command_line(argc, argv);
  switch (request.action) {
    case StatsAction::help:
      return write_out(stats_usage());
    case StatsAction::version:
      return write_out(std::string(kProgram) + " " + std::string(kStatsVersion) + "\n");
    case StatsAction::usage_error:
      platform::report_usage_error(kProgram, request.problem_argument, request.problem);
      return kExitUsage;
    case StatsAction::run:
      break;
  }
  PassPlan plan;
  plan.path = request.log_path;
  plan.exclude_local = request.exclude_local;

  int latest_day = kNoDay;
  if (request.window.days > 0) {
    plan.read_again_for = "--days reads the log twice: it must be a regular file";
    plan.label = "pass 1";
    LogonSink dates;
    dates.context = &latest_day;
    dates.on_record_date = note_latest_day;
    CallerTally ignored;
    const PassResult first = read_log(plan, dates, ignored);
    if (!first.ok) {
      report_failure(plan.path, first);
      return kExitLogFailure;
    }
    plan.label = "pass 2";
  }
  const DateWindow window = resolve_window(request.window, latest_day);
  const std::unique_ptr<StatsTally> tally = new_stats_tally(window);
  const LogonSink sink = stats_sink(*tally);
  CallerTally bulletin;
  const PassResult main_pass = read_log(plan, sink, bulletin);
  if (!main_pass.ok) {
    report_failure(plan.path, main_pass);
    return kExitLogFailure;
  }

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
    if (main_pass.regular) {
      plan.read_again_for = "the log was replaced by something that cannot be read again";
      const PassResult parts = rank_in_parts(plan, window, request.top, report.top);
      if (!parts.ok) {
        report_failure(plan.path, parts);
        return kExitLogFailure;
      }
      report.top_exact = true;
    }
  }
  find_busiest(report);
  return write_out(formatted(request, report));
}

}  // namespace nuvik::stats
