#include "run/run.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

#include "analysis/callers_log.h"
#include "analysis/chart.h"
#include "analysis/date_window.h"
#include "bulletins/ansi_bulletin.h"
#include "bulletins/ascii_bulletin.h"
#include "bulletins/rip_bulletin.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/file_replace.h"
#include "platform/process.h"
#include "platform/shared_file.h"
#include "platform/text_stream.h"
#include "run/check.h"
#include "run/color_file.h"
#include "run/open_conflicts.h"
#include "run/run_options.h"
#include "run/settings.h"

namespace nuvik {
namespace {

constexpr int kBannerColor = 12;  // light red
constexpr int kTextColor = 9;     // light blue, for everything after the banner
constexpr int kFailureRow = 7;
constexpr int kScreenMiddle = 40;
// The failure message: kFailureStart, the verb, a blank, the path, kFailureMiddle, the kind and
// kFailureEnd. Its length is counted from these texts.
constexpr std::string_view kFailureStart = "Error ";
constexpr std::string_view kFailureMiddle = " file for ";
constexpr std::string_view kFailureEnd = " ...... Aborting!";

constexpr std::size_t kSettingsBuffer = 4096;
// Eight blocks of the block scanner: the part of a block that a refill moves to the front is
// small beside what the read brings.
constexpr std::size_t kLogBuffer = 512 * 1024;
constexpr std::size_t kBulletinBuffer = 16 * 1024;

// A failure as the run reports it: the console row, and the cause for a log on standard error.
struct Failure {
  std::string_view verb;  // "Opening", "Reading", "Writing"
  std::string_view path;
  bool for_input = false;
  int error = 0;           // the system's error number, when the system gave one
  std::string_view cause;  // our own words, when the system's do not say it
  int missing_line = 0;    // the empty path came from this settings line, which the file lacks
};

struct Bulletin {
  int settings_line = 0;
  const FixedText<kPathChars>* path = nullptr;
  // The bulletin as opened and held; once a whole replacement is renamed over it, the new file.
  platform::FileHandle file;
  // A whole replacement: the new file beside it, written and synced, renamed over it once every
  // bulletin is written. Not open when the bulletin is written over in place.
  platform::NewFile replacement;
  platform::TextWriter writer;
  std::span<char> buffer;
  bool written = false;  // replace_bulletin set about its new content: a failed close is a failure
  bool failed = false;   // its new content could not be written: the old one stays
  bool committed = false;  // its new file was synced and renamed over it
};

// The run's large buffers, apart from its records: all zero at the start, so they cost the
// program file nothing (a record with a single non-zero field is stored in the file whole).
struct RunBuffers {
  std::array<char, kLogBuffer + platform::kReadSlack> log{};
  std::array<std::array<char, kBulletinBuffer>, 3> bulletins{};
  std::array<char, kSettingsBuffer + platform::kReadSlack> settings{};
};

RunBuffers& the_buffers() {
  static RunBuffers buffers;
  return buffers;
}

// Everything a run holds, once, for the life of the process.
struct Run {
  RunSettings settings;
  CallerTally tally;
  ChartModel chart;
  ColorTable colors;
  BulletinText texts;
  platform::FileHandle log_file;
  platform::TextReader log_reader;
  std::string_view settings_path;
  platform::FileIdentity settings_identity;  // inputs that no bulletin may be written over
  std::array<Bulletin, 3> bulletins;         // ANSI, plain, RIP: the order of opening and writing
  bool has_write_failure = false;
  Failure write_failure;  // the first bulletin that could not be written
};

Run& the_run() {
  static Run run;
  return run;
}

#ifdef NUVIK_FUZZING
}  // namespace

// A fuzzing harness runs many runs in one process: each starts from fresh records.
void reset_run_for_fuzzing() { the_run() = Run{}; }

namespace {
#endif

void bind_bulletins(Run& run) {
  RunSettings& s = run.settings;
  run.bulletins[0].settings_line = kAnsiBulletinLine;
  run.bulletins[1].settings_line = kAsciiBulletinLine;
  run.bulletins[2].settings_line = kRipBulletinLine;
  run.bulletins[0].path = &s.ansi_bulletin_path;
  run.bulletins[1].path = &s.ascii_bulletin_path;
  run.bulletins[2].path = &s.rip_bulletin_path;
  for (std::size_t k = 0; k < run.bulletins.size(); ++k) {
    run.bulletins[k].buffer = the_buffers().bulletins[k];
  }
}

void write_at(platform::ConsoleScreen& screen, int column, int row, std::string_view text) {
  platform::console_move_to(screen, column, row);
  platform::console_write(screen, text);
}

struct BannerRow {
  int column;
  int row;
  std::string_view text;
};
constexpr BannerRow kBanner[] = {
    {29, 1, "Ryx Software Presents!"},
    {18, 2, "NUVIK,  Bulletin Creator for Spitfire BBS's"},
    {18, 3, "--------------------------------------------"},  // 44 hyphens
    {34, 4, "Version "},                                      // and kVersion
};

void draw_banner(platform::ConsoleScreen& screen) {
  platform::console_clear(screen);
  platform::console_set_color(screen, kBannerColor);
  for (const BannerRow& line : kBanner) write_at(screen, line.column, line.row, line.text);
  platform::console_write(screen, kVersion);
  platform::console_set_color(screen, kTextColor);
  platform::console_present(screen);
}

// The one failure row: "Error <verb> <path> file for <kind> ...... Aborting!" centered on row 7
// between two bells. Path and kind are shown as text, never read as a format.
void show_failure(const Failure& failure) {
  platform::ConsoleScreen& screen = platform::console();
  const std::string_view verb = failure.verb;
  const std::string_view path = failure.path;
  const std::string_view kind = failure.for_input ? "Input" : "Output";
  const auto visible =
      static_cast<long long>(kFailureStart.size() + verb.size() + 1 + path.size() +
                             kFailureMiddle.size() + kind.size() + kFailureEnd.size());
  const long long start = kScreenMiddle - visible / 2;
  platform::console_move_to(screen, 1, kFailureRow);
  platform::console_clear_to_end_of_row(screen);
  if (start >= 1) platform::console_move_to(screen, static_cast<int>(start), kFailureRow);
  platform::console_write(screen, "\a");
  platform::console_write(screen, kFailureStart);
  platform::console_write(screen, verb);
  platform::console_write(screen, " ");
  platform::console_write(screen, path);
  platform::console_write(screen, kFailureMiddle);
  platform::console_write(screen, kind);
  platform::console_write(screen, kFailureEnd);
  platform::console_write(screen, "\a");
}

// Without a person watching standard error (cron, a service, a log file), the failure also goes
// there as one line with its cause: "nuvik: <the row's message>: <cause>". The path is outside
// text and shows as \xNN where it is not printable ASCII. On a terminal the screen says it all.
void log_failure(const Failure& failure) {
  if (platform::standard_error_is_terminal()) return;
  platform::MessageLine line;
  platform::add_text(line, kProgram);
  platform::add_text(line, ": ");
  platform::add_text(line, kFailureStart);
  platform::add_text(line, failure.verb);
  platform::add_text(line, " ");
  platform::add_outside_text(line, failure.path);
  platform::add_text(line, kFailureMiddle);
  platform::add_text(line, failure.for_input ? "Input" : "Output");
  platform::add_text(line, kFailureEnd);
  platform::add_text(line, ": ");
  if (failure.missing_line > 0) {
    char digit[2] = {static_cast<char>('0' + failure.missing_line % 10), '\0'};
    platform::add_text(line, "line ");
    platform::add_text(line, digit);
    platform::add_text(line, " of ");
    platform::add_outside_text(line, the_run().settings_path);
    platform::add_text(line, " is missing");
  } else if (!failure.cause.empty()) {
    platform::add_text(line, failure.cause);
  } else {
    platform::add_text(line, platform::error_text(failure.error));
  }
  (void)platform::emit_to_standard_error(line);
}

void report(const Failure& failure) {
  show_failure(failure);
  log_failure(failure);
}

// The cause of a failed open of the path on settings line `settings_line`: a path the file does
// not hold at all is named as a missing line.
Failure open_failure(std::string_view path, bool for_input, int settings_line, int error,
                     std::string_view cause = {}) {
  Failure failure{"Opening", path, for_input, error, cause, 0};
  if (path.empty() && the_run().settings.lines_present < settings_line) {
    failure.missing_line = settings_line;
  }
  return failure;
}

// The log could not be read to its end: a read error, or the log cut short under the scan.
Failure read_failure(const Run& run) {
  const platform::TextReader& log = run.log_reader;
  return Failure{"Reading",
                 run.settings.callers_log_path.view(),
                 true,
                 log.error,
                 log.cut_short ? kLogCutShortCause : std::string_view(),
                 0};
}

void record_write_failure(Run& run, const Bulletin& bulletin, int error) {
  if (run.has_write_failure) return;
  run.has_write_failure = true;
  // The replacement's own word for a bulletin that another program put in place of the one this
  // run held: the system's text for it ("File exists") would not say so.
  const std::string_view cause = error == EEXIST ? kReplacedMeanwhile : std::string_view();
  run.write_failure = Failure{"Writing", bulletin.path->view(), false, error, cause, 0};
}

// A bulletin's new content could not be written. Written in place, the file must not keep old
// bytes behind the new ones that went out; a new file beside it is removed, and the old bulletin
// stays whole.
void write_failed(Run& run, Bulletin& bulletin, int error) {
  bulletin.failed = true;
  if (bulletin.replacement.is_open()) {
    platform::discard_new_file(bulletin.replacement);
  } else {
    platform::end_failed_bulletin(bulletin.file, bulletin.writer.bytes_out);
  }
  record_write_failure(run, bulletin, error);
}

// Nothing new went anywhere (no room, no new file): the old content is whole and stays as it is.
void nothing_written(Run& run, Bulletin& bulletin, int error) {
  bulletin.failed = true;
  if (bulletin.replacement.is_open()) platform::discard_new_file(bulletin.replacement);
  record_write_failure(run, bulletin, error);
}

// Reports a failure and ends the run with 1.
[[noreturn]] void fail_run(const Failure& failure) {
  report(failure);
  end_run(1);
}

// Writes a bulletin's new content, only now that it is known. Where it can be, the content goes
// to a new file beside the bulletin, which is synced and later renamed over it
// (commit_bulletins): a crash at any instant leaves the old bulletin or the new one, never a mix.
// Elsewhere (a device, a FIFO, hard links...) it is written over the old file in place: measured
// first, the file sized for it (a full disk is found there, before any old byte is lost), then
// written from the start. The writers give the same bytes for the same records.
template <typename Writer>
void replace_bulletin(Run& run, Bulletin& bulletin, Writer&& write) {
  // Only a bulletin open_streams opened and kept is open: its path is not NONE, it is held, and
  // it names no input.
  if (!bulletin.file.is_open()) return;
  bulletin.written = true;
  platform::TextWriter measure = platform::text_writer_for_counting(bulletin.buffer);
  write(measure);
  platform::flush_text(measure);
  // Why it goes in place, when it does, is --check's to say; the run only follows it.
  platform::InPlaceReason in_place = platform::InPlaceReason::none;
  const platform::NewFileResult made =
      bulletin.file.is_device ? platform::NewFileResult::in_place
                              : platform::make_new_file(bulletin.path->view(), bulletin.file,
                                                        bulletin.replacement, in_place);
  if (made == platform::NewFileResult::failed) {
    nothing_written(run, bulletin, bulletin.replacement.file.error);
    return;
  }
  const bool whole = made == platform::NewFileResult::made;
  platform::FileHandle& target = whole ? bulletin.replacement.file : bulletin.file;
  if (platform::size_bulletin(target, measure.bytes_out) != platform::SizeResult::ready) {
    nothing_written(run, bulletin, target.error);
    return;
  }
  bulletin.writer = platform::text_writer_for_fd(target.fd, bulletin.buffer);
  write(bulletin.writer);
  if (!platform::flush_text(bulletin.writer)) {
    write_failed(run, bulletin, bulletin.writer.error);
    return;
  }
  if (whole) platform::start_writing_out(bulletin.replacement);
}

// Every new file that was written whole is synced, then takes its bulletin's place, in the order
// of the bulletins; the directories are synced last, once each. The old file is held until its
// rename and let go right after it; the new one is held from then on, to the end of the run.
void commit_bulletins(Run& run) {
  for (Bulletin& bulletin : run.bulletins) {
    if (!bulletin.replacement.is_open() || bulletin.failed) continue;
    if (!platform::sync_new_file(bulletin.replacement)) {
      write_failed(run, bulletin, bulletin.replacement.file.error);
    }
  }
  std::array<std::string_view, 3> renamed{};
  std::size_t renames = 0;
  for (Bulletin& bulletin : run.bulletins) {
    if (!bulletin.replacement.is_open() || bulletin.failed) continue;
    if (!platform::commit_new_file(bulletin.replacement, bulletin.file)) {
      write_failed(run, bulletin, bulletin.replacement.file.error);
      continue;
    }
    renamed[renames++] = bulletin.replacement.target;
    (void)platform::close_file(bulletin.file);
    bulletin.file = bulletin.replacement.file;
    bulletin.replacement.file = platform::FileHandle{};
    // Synced and renamed: the new bulletin is on disk whole, and a failed close at the end can
    // lose nothing of it.
    bulletin.committed = true;
  }
  platform::sync_directories_of({renamed.data(), renames});
}

// Who holds the lock that stopped a bulletin's open: this very run, when an earlier bulletin
// names the same file, else another program. Empty when no lock stopped it.
std::string_view held_by_whom(const Run& run, const Bulletin& bulletin) {
  if (!bulletin.file.held_elsewhere) return {};
  platform::FileIdentity file;
  if (platform::identify_path(bulletin.path->view(), file)) {
    for (const Bulletin& earlier : run.bulletins) {
      if (&earlier == &bulletin) break;
      if (earlier.file.is_open() && platform::same_regular_file(earlier.file.identity, file)) {
        return kNamesAnotherBulletin;
      }
    }
  }
  return kHeldByAnotherProgram;
}

// Why a bulletin may not be written to the file it names: an input of this run is there.
// `color_file` is NUVIK.COL as it was before the bulletin was opened (unknown when missing).
std::string_view input_named_by(const Run& run, const platform::FileIdentity& bulletin,
                                const platform::FileIdentity& color_file) {
  if (platform::same_regular_file(bulletin, run.settings_identity)) return kNamesSettingsFile;
  if (platform::same_regular_file(bulletin, run.log_file.identity)) return kNamesCallersLog;
  if (platform::same_regular_file(bulletin, color_file)) return kNamesColorFile;
  return {};
}

}  // namespace

void open_streams(const RunSettings& settings) {
  Run& run = the_run();
  if (!platform::open_shared_log(settings.callers_log_path.view(), run.log_file)) {
    fail_run(
        open_failure(settings.callers_log_path.view(), true, kCallersLogLine, run.log_file.error));
  }
  run.log_reader = platform::text_reader_for_fd(run.log_file.fd, the_buffers().log);
  // The header line is read before any bulletin is opened or made: a log that cannot even be
  // read so far leaves the bulletin directory as it was.
  if (!read_log_header(run.log_reader, run.tally)) fail_run(read_failure(run));
  // Asked before the opens, which may create bulletins: only an existing NUVIK.COL is one. Once
  // is enough. Opening creates a file but never removes or replaces one, so an existing
  // NUVIK.COL stays the same file. One that a bulletin of this run created cannot trip a later
  // bulletin, since the later one would meet the earlier one's lock first.
  platform::FileIdentity color_file;
  (void)platform::identify_path(kColorFileName, color_file);
  for (Bulletin& bulletin : run.bulletins) {
    const std::string_view path = bulletin.path->view();
    if (path == kDisablingPath) continue;
    if (!platform::open_exclusive_bulletin(path, bulletin.file)) {
      fail_run(open_failure(path, false, bulletin.settings_line, bulletin.file.error,
                            held_by_whom(run, bulletin)));
    }
    // Writing there would destroy an input of this very run.
    const std::string_view input = input_named_by(run, bulletin.file.identity, color_file);
    if (!input.empty()) {
      platform::close_file(bulletin.file);
      fail_run(Failure{"Opening", path, false, 0, input, 0});
    }
    bulletin.writer = platform::text_writer_for_fd(bulletin.file.fd, bulletin.buffer);
  }
}

void end_run(int exit_code) {
  Run& run = the_run();
  platform::close_file(run.log_file);
  for (Bulletin& bulletin : run.bulletins) {
    // A new file that never took its bulletin's place is not left behind.
    if (bulletin.replacement.is_open()) platform::discard_new_file(bulletin.replacement);
    // Nothing is left in a writer here: replace_bulletin flushes all it writes, and no failure
    // can end the run half-way through one. Only the close can still fail.
    if (!platform::close_file(bulletin.file) && bulletin.written && !bulletin.committed) {
      record_write_failure(run, bulletin, bulletin.file.error);
    }
  }
  if (exit_code == 0 && run.has_write_failure) {
    report(run.write_failure);
    exit_code = 1;
  }
  platform::console_finish(platform::console());
  platform::exit_process(exit_code);
}

void run_bulletins(int argc, char** argv) {
  const RunRequest request = read_run_command_line(argc, argv);
  switch (request.action) {
    case RunAction::help:
      platform::exit_process(platform::write_standard_output(run_usage()) ? 0 : 1);
    case RunAction::version:
      platform::exit_process(platform::write_standard_output(kProgram) &&
                                     platform::write_standard_output(" ") &&
                                     platform::write_standard_output(kVersion) &&
                                     platform::write_standard_output("\n") &&
                                     platform::write_standard_output(platform::kLicenceLine)
                                 ? 0
                                 : 1);
    case RunAction::usage_error:
      platform::report_usage_error(kProgram, request.usage.argument, request.usage.words);
      platform::exit_process(1);
    case RunAction::check:
      platform::exit_process(check_settings(request.settings_path));
    case RunAction::run:
      break;
  }
  const std::string_view settings_path = request.settings_path;
  platform::ignore_write_signals();
  Run& run = the_run();
  bind_bulletins(run);
  platform::ConsoleScreen& screen = platform::console();
  // Without a terminal now there is none later: nobody will see the caller numbers.
  const bool console_shown = platform::console_attach_terminal();
  draw_banner(screen);

  run.settings_path = settings_path;
  platform::FileHandle settings_file;
  if (!platform::open_plain_read(settings_path, settings_file)) {
    fail_run(Failure{"Opening", settings_path, true, settings_file.error, {}, 0});
  }
  run.settings_identity = settings_file.identity;
  platform::TextReader settings_reader =
      platform::text_reader_for_fd(settings_file.fd, the_buffers().settings);
  read_settings(settings_reader, run.settings);
  platform::close_file(settings_file);

  if (run.settings.callers_log_path.view() == kDisablingPath) {
    // Nothing on the screen (the run was switched off on purpose), but a log should know.
    if (!platform::standard_error_is_terminal()) {
      platform::MessageLine note;
      platform::add_text(note, "nuvik: the callers log is NONE in ");
      platform::add_outside_text(note, settings_path);
      platform::add_text(note, ": nothing to do");
      (void)platform::emit_to_standard_error(note);
    }
    end_run(1);
  }
  open_streams(run.settings);

  // A window is worked out after the one pass, from counts per real day: a growing log or a
  // pipe is read once, and --days needs the latest date before it can tell what is inside.
  // Counts per real day, made only for a window: they are large, and most runs have none.
  const bool windowed = request.window.active();
  const std::unique_ptr<DayLedger> ledger = windowed ? std::make_unique<DayLedger>() : nullptr;
  const std::unique_ptr<DayLedgerListener> listener =
      windowed ? std::make_unique<DayLedgerListener>(*ledger) : nullptr;
  ScanOptions scan;
  scan.exclude_local = excludes_local_logons(run.settings);
  scan.listener = listener.get();
  scan.numbers_shown = console_shown;
  if (!scan_log_after_header(run.log_reader, run.tally, scan)) {
    // An incomplete tally must not replace a good bulletin: nothing is cut or written.
    fail_run(read_failure(run));
  }
  if (windowed) {
    run.tally =
        windowed_tally(run.tally, *ledger, resolve_window(request.window, ledger->latest_day));
  }
  build_chart(run.tally, run.settings.bbs_name.view(), run.chart);
  read_color_file(kColorFileName, static_cast<std::uint16_t>(kColorEntries), run.colors, run.texts);

  const BulletinInput input{run.settings.bbs_name.view(), run.colors, run.tally, run.chart,
                            run.texts};
  replace_bulletin(run, run.bulletins[0],
                   [&](platform::TextWriter& out) { write_ansi_bulletin(out, input); });
  replace_bulletin(run, run.bulletins[1],
                   [&](platform::TextWriter& out) { write_ascii_bulletin(out, input); });
  replace_bulletin(run, run.bulletins[2],
                   [&](platform::TextWriter& out) { write_rip_bulletin(out, input); });
  commit_bulletins(run);
  end_run(0);
}

}  // namespace nuvik
