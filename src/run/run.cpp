#include "run/run.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "analysis/callers_log.h"
#include "analysis/chart.h"
#include "bulletins/ansi_bulletin.h"
#include "bulletins/ascii_bulletin.h"
#include "bulletins/rip_bulletin.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/shared_file.h"
#include "platform/text_stream.h"
#include "run/color_file.h"
#include "run/settings.h"

namespace nuvik {
namespace {

constexpr int kBannerColor = 12;  // light red
constexpr int kTextColor = 9;     // light blue, for everything after the banner
constexpr int kFailureRow = 7;
constexpr int kScreenMiddle = 40;
// The fixed part of every failure message: "Error Opening " + " file for " + " ...... Aborting!".
constexpr std::size_t kFailureFixedChars = 41;

constexpr std::size_t kSettingsBuffer = 4096;
constexpr std::size_t kLogBuffer = 192 * 1024;  // three blocks of the block scanner
constexpr std::size_t kBulletinBuffer = 16 * 1024;

constexpr std::string_view kUsage =
    "Usage: nuvik [SETTINGS-FILE]\n"
    "\n"
    "Counts the logons per weekday in a BBS callers log and writes the \"Day of Week Usage\"\n"
    "bulletin as ANSI, plain and RIPscrip files.\n"
    "\n"
    "SETTINGS-FILE (default NUVIK.CFG in the current directory) has six lines: the BBS name,\n"
    "the callers log, the ANSI, plain and RIP bulletin files (NONE leaves one out) and a\n"
    "local-logon flag (N leaves local logons out of the count). NUVIK.COL in the current\n"
    "directory, when present, sets the colors and a header and footer line.\n"
    "\n"
    "Exit code 0 after a complete run, 1 when a file cannot be opened, read or written.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

struct Bulletin {
  const FixedText<kPathChars>* path = nullptr;
  platform::TextWriter** stream = nullptr;
  bool* enabled = nullptr;
  platform::FileHandle file;
  platform::TextWriter writer;
  std::array<char, kBulletinBuffer> buffer{};
  bool written = false;  // cut and given its new content
};

// Everything a run holds, once, for the life of the process.
struct Run {
  RunSettings settings;
  CallerTally tally;
  ChartModel chart;
  ColorTable colors;
  BulletinText texts;
  platform::FileHandle log_file;
  platform::TextReader log_reader;
  std::array<char, kLogBuffer + platform::kReadSlack> log_buffer{};
  std::array<Bulletin, 3> bulletins;        // ANSI, plain, RIP: the order of opening and writing
  const Bulletin* write_failure = nullptr;  // the first bulletin that could not be written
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
  run.bulletins[0].path = &s.ansi_bulletin_path;
  run.bulletins[0].stream = &s.ansi_stream;
  run.bulletins[0].enabled = &s.ansi_enabled;
  run.bulletins[1].path = &s.ascii_bulletin_path;
  run.bulletins[1].stream = &s.ascii_stream;
  run.bulletins[1].enabled = &s.ascii_enabled;
  run.bulletins[2].path = &s.rip_bulletin_path;
  run.bulletins[2].stream = &s.rip_stream;
  run.bulletins[2].enabled = &s.rip_enabled;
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
void show_failure(std::string_view verb, std::string_view path, bool for_input) {
  platform::ConsoleScreen& screen = platform::console();
  const std::string_view kind = for_input ? "Input" : "Output";
  const auto visible = static_cast<long long>(path.size() + kind.size() + kFailureFixedChars);
  const long long start = kScreenMiddle - visible / 2;
  platform::console_move_to(screen, 1, kFailureRow);
  platform::console_clear_to_end_of_row(screen);
  if (start >= 1) platform::console_move_to(screen, static_cast<int>(start), kFailureRow);
  platform::console_write(screen, "\a");
  platform::console_write(screen, "Error ");
  platform::console_write(screen, verb);
  platform::console_write(screen, " ");
  platform::console_write(screen, path);
  platform::console_write(screen, " file for ");
  platform::console_write(screen, kind);
  platform::console_write(screen, " ...... Aborting!");
  platform::console_write(screen, "\a");
}

void record_write_failure(Run& run, const Bulletin& bulletin) {
  if (run.write_failure == nullptr) run.write_failure = &bulletin;
}

bool print_to_stdout(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

// Cuts a bulletin only now that its replacement is ready, then writes and flushes it.
template <typename Writer>
void replace_bulletin(Run& run, Bulletin& bulletin, Writer&& write) {
  if (!*bulletin.enabled) return;
  bulletin.written = true;
  if (!platform::cut_bulletin(bulletin.file)) {
    // Writing into an uncut file would leave old and new content mixed.
    bulletin.writer.failed = true;
    record_write_failure(run, bulletin);
    return;
  }
  write();
  if (!platform::flush_text(bulletin.writer)) record_write_failure(run, bulletin);
}

}  // namespace

void open_streams(RunSettings& settings) {
  Run& run = the_run();
  if (!platform::open_shared_log(settings.callers_log_path.view(), run.log_file)) {
    report_open_failure(settings.callers_log_path.view(), true);
  }
  run.log_reader = platform::text_reader_for_fd(run.log_file.fd, run.log_buffer);
  settings.callers_log = &run.log_reader;
  LineText first_line;
  // An empty log has no first line and hands over the empty line.
  if (platform::read_line_piece(run.log_reader, first_line) == platform::ReadStatus::error) {
    show_failure("Reading", settings.callers_log_path.view(), true);
    end_run(1);
  }
  read_log_header(first_line.view(), run.tally);
  for (Bulletin& bulletin : run.bulletins) {
    if (bulletin.path->view() == kDisablingPath) continue;
    if (!platform::open_exclusive_bulletin(bulletin.path->view(), bulletin.file)) {
      report_open_failure(bulletin.path->view(), false);
    }
    bulletin.writer = platform::text_writer_for_fd(bulletin.file.fd, bulletin.buffer);
    *bulletin.stream = &bulletin.writer;
    *bulletin.enabled = true;
  }
}

void report_open_failure(std::string_view path, bool for_input) {
  show_failure("Opening", path, for_input);
  end_run(1);
}

void end_run(int exit_code) {
  Run& run = the_run();
  platform::close_file(run.log_file);
  for (Bulletin& bulletin : run.bulletins) {
    if (!bulletin.file.is_open()) continue;
    // Only a bulletin that was given new content has anything buffered to push out.
    const bool flushed = !bulletin.written || platform::flush_text(bulletin.writer);
    const bool closed = platform::close_file(bulletin.file);
    if (bulletin.written && !(flushed && closed)) record_write_failure(run, bulletin);
  }
  if (exit_code == 0 && run.write_failure != nullptr) {
    show_failure("Writing", run.write_failure->path->view(), false);
    exit_code = 1;
  }
  platform::console_finish(platform::console());
  platform::exit_process(exit_code);
}

void run_bulletins(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    platform::exit_process(print_to_stdout(kUsage) ? 0 : 1);
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    platform::exit_process(
        print_to_stdout("nuvik ") && print_to_stdout(kVersion) && print_to_stdout("\n") ? 0 : 1);
  }
  Run& run = the_run();
  bind_bulletins(run);
  platform::ConsoleScreen& screen = platform::console();
  platform::console_attach_terminal();
  draw_banner(screen);

  const std::string_view settings_path =
      argc >= 2 ? std::string_view(argv[1]) : kDefaultSettingsPath;
  platform::FileHandle settings_file;
  if (!platform::open_plain_read(settings_path, settings_file)) {
    report_open_failure(settings_path, true);
  }
  static std::array<char, kSettingsBuffer + platform::kReadSlack> settings_buffer;
  platform::TextReader settings_reader =
      platform::text_reader_for_fd(settings_file.fd, settings_buffer);
  read_settings(settings_reader, run.settings);
  platform::close_file(settings_file);

  if (run.settings.callers_log_path.view() == kDisablingPath) end_run(1);
  open_streams(run.settings);

  if (!scan_callers_log(run.settings, run.tally)) {
    // An incomplete tally must not replace a good bulletin: nothing is cut or written.
    show_failure("Reading", run.settings.callers_log_path.view(), true);
    end_run(1);
  }
  build_chart(run.tally, run.settings.bbs_name.view(), run.chart, run.colors, run.texts);

  RunSettings& s = run.settings;
  replace_bulletin(run, run.bulletins[0],
                   [&] { write_ansi_bulletin(s, run.colors, run.tally, run.chart, run.texts); });
  replace_bulletin(run, run.bulletins[1],
                   [&] { write_ascii_bulletin(s, run.tally, run.chart, run.texts); });
  replace_bulletin(run, run.bulletins[2],
                   [&] { write_rip_bulletin(s, run.colors, run.texts, run.tally, run.chart); });
  end_run(0);
}

}  // namespace nuvik
