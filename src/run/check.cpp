#include "run/check.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/diagnostics.h"
#include "platform/file_replace.h"
#include "platform/path_parts.h"
#include "platform/process.h"
#include "platform/shared_file.h"
#include "platform/text_stream.h"
#include "run/color_file.h"
#include "run/open_conflicts.h"
#include "run/settings.h"

namespace nuvik {
namespace {

constexpr std::size_t kSettingsBuffer = 4096;
constexpr std::string_view kProblem = "problem: ";
constexpr std::string_view kWarning = "warning: ";

// The SGR numbers the bulletins are laid out for: the background, then an attribute (normal or
// bright) and a foreground for each colored part.
constexpr std::int16_t kFirstBackground = 40;
constexpr std::int16_t kLastBackground = 47;
constexpr std::int16_t kFirstForeground = 30;
constexpr std::int16_t kLastForeground = 37;
constexpr std::array<std::string_view, 9> kColoredParts = {
    "frame", "title", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct BulletinSlot {
  std::string_view role;
  int settings_line;
  const FixedText<kPathChars>* path;
};

// What the check found so far.
struct Findings {
  int problems = 0;
  bool output_failed = false;
};

// One line of the report: our own words as they are, outside text (paths, names, file lines)
// with every byte that is not printable ASCII as \xNN.
struct Line {
  platform::MessageLine message;
  Line& text(std::string_view words) {
    platform::add_text(message, words);
    return *this;
  }
  Line& outside(std::string_view bytes) {
    platform::add_outside_text(message, bytes);
    return *this;
  }
  Line& number(long long value) {
    std::array<char, 24> digits{};
    std::size_t count = 0;
    const bool negative = value < 0;
    auto rest = static_cast<unsigned long long>(negative ? -value : value);
    do {
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (negative) digits[count++] = '-';
    std::array<char, 24> forward{};
    for (std::size_t k = 0; k < count; ++k) forward[k] = digits[count - 1 - k];
    return text({forward.data(), count});
  }
};

void emit(Findings& findings, const Line& line) {
  if (!platform::emit_to_standard_output(line.message)) findings.output_failed = true;
}

void problem(Findings& findings, Line line) {
  ++findings.problems;
  emit(findings, line);
}

Line subject(std::string_view prefix, std::string_view role, std::string_view path) {
  Line line;
  line.text(prefix).text(role);
  if (!path.empty()) line.text(" ").outside(path);
  line.text(": ");
  return line;
}

// A path line that the settings file does not hold reads as empty: say so, not "cannot open ''".
bool report_missing_line(Findings& findings, const RunSettings& settings,
                         std::string_view settings_path, std::string_view role, int line_number,
                         std::string_view path) {
  if (!path.empty()) return false;
  Line line = subject(kProblem, role, {});
  line.text("line ").number(line_number).text(" of ").outside(settings_path);
  line.text(settings.lines_present < line_number ? " is missing" : " is empty");
  problem(findings, line);
  return true;
}

// The file a bulletin would be written to. An existing one has its identity; one the run would
// make has none yet, so it is known by the directory it would be made in and its name there:
// the run creates it at the first open, and a later bulletin naming it then meets its lock.
struct BulletinTarget {
  platform::FileIdentity file;
  platform::FileIdentity directory;
  std::string name;
};

bool same_target(const BulletinTarget& a, const BulletinTarget& b) {
  if (platform::same_regular_file(a.file, b.file)) return true;
  return a.directory.known && b.directory.known && a.directory.device == b.directory.device &&
         a.directory.inode == b.directory.inode && a.name == b.name;
}

// Records where bulletin `index` goes; false when an earlier bulletin already goes there.
bool claim_target(std::array<BulletinTarget, 3>& bulletins, std::size_t index,
                  const BulletinTarget& target) {
  for (std::size_t k = 0; k < index; ++k) {
    if (same_target(target, bulletins[k])) return false;
  }
  bulletins[index] = target;
  return true;
}

// A blank at either end of a path is part of the file's name (nothing is trimmed): the file made
// is then one that the BBS, asked for the name without it, never shows.
void warn_of_blanks(Findings& findings, std::string_view role, std::string_view path) {
  const bool leading = !path.empty() && (path.front() == ' ' || path.front() == '\t');
  const bool trailing =
      platform::kTrailingBlanksKept && !path.empty() && (path.back() == ' ' || path.back() == '\t');
  if (!leading && !trailing) return;
  Line line;
  line.text(kWarning).text(role).text(" path \"").outside(path).text("\" (");
  line.number(static_cast<long long>(path.size())).text(" bytes) ");
  line.text(leading && trailing ? "begins and ends" : leading ? "begins" : "ends");
  line.text(" with a blank, which is part of the file's name");
  emit(findings, line);
}

// The BBS often runs as a user of its own: a bulletin only its owner may read is one it may
// fail to show.
void warn_if_owner_only(Findings& findings, std::string_view role, std::string_view path,
                        const platform::BulletinProbe& probe) {
  if (probe.others_may_read) return;
  std::array<char, 5> octal = {'0', '0', '0', '0', '\0'};
  for (std::size_t k = 0; k < 4; ++k) {
    octal[3 - k] = static_cast<char>('0' + ((probe.permissions >> (3 * k)) & 7));
  }
  emit(findings, subject(kWarning, role, path)
                     .text("only its owner may read it (mode ")
                     .text({octal.data(), 4})
                     .text("); a BBS that runs as another user cannot show it"));
}

// How the run will put the new bulletin in place.
Line replaced_how(Line line, std::string_view path) {
  const platform::ReplacePlan plan = platform::plan_replacement(path);
  if (plan.whole()) return line.text("replaced whole (a new file beside it, renamed over it)");
  return line.text("written over in place: ").text(platform::in_place_reason_text(plan.in_place));
}

void check_bulletin(Findings& findings, const BulletinSlot& slot, std::string_view settings_path,
                    const RunSettings& settings,
                    const std::array<platform::FileIdentity, 3>& inputs,
                    std::array<BulletinTarget, 3>& bulletins, std::size_t index) {
  const std::string_view path = slot.path->view();
  if (path == kDisablingPath) {
    emit(findings, subject({}, slot.role, {}).text("NONE, not written"));
    return;
  }
  if (report_missing_line(findings, settings, settings_path, slot.role, slot.settings_line, path)) {
    return;
  }
  warn_of_blanks(findings, slot.role, path);
  const platform::BulletinProbe probe = platform::probe_bulletin(path);
  if (probe.error != 0) {
    problem(findings, subject(kProblem, slot.role, path)
                          .text("cannot be opened: ")
                          .text(platform::error_text(probe.error)));
    return;
  }
  if (!probe.exists) {
    const std::string_view directory = platform::directory_of(probe.made_at);
    if (!probe.directory_exists) {
      problem(findings, subject(kProblem, slot.role, path)
                            .text("its directory ")
                            .outside(directory)
                            .text(" does not exist"));
    } else if (!probe.directory_writable) {
      problem(findings, subject(kProblem, slot.role, path)
                            .text("its directory ")
                            .outside(directory)
                            .text(" is not writable"));
    } else {
      BulletinTarget target;
      target.name = platform::name_of(probe.made_at);
      // A directory that cannot be looked at leaves the identity unknown: never the same.
      (void)platform::identify_path(directory, target.directory);
      if (claim_target(bulletins, index, target)) {
        emit(findings,
             replaced_how(subject({}, slot.role, path).text("will be made, then "), path));
        warn_if_owner_only(findings, slot.role, path, probe);
      } else {
        problem(findings, subject(kProblem, slot.role, path).text(kNamesAnotherBulletin));
      }
    }
    return;
  }
  if (probe.is_directory) {
    problem(findings, subject(kProblem, slot.role, path).text("is a directory"));
    return;
  }
  if (probe.is_device) {
    emit(findings, subject({}, slot.role, path).text("a device, written as it is"));
    return;
  }
  constexpr std::array<std::string_view, 3> kInputNames = {kNamesSettingsFile, kNamesCallersLog,
                                                           kNamesColorFile};
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    if (platform::same_regular_file(probe.identity, inputs[k])) {
      problem(findings, subject(kProblem, slot.role, path).text(kInputNames[k]));
      return;
    }
  }
  BulletinTarget target;
  target.file = probe.identity;
  if (!claim_target(bulletins, index, target)) {
    problem(findings, subject(kProblem, slot.role, path).text(kNamesAnotherBulletin));
    return;
  }
  if (probe.held_elsewhere) {
    problem(findings, subject(kProblem, slot.role, path).text(kHeldByAnotherProgram));
  } else if (!probe.writable) {
    problem(findings, subject(kProblem, slot.role, path).text("cannot be written"));
  } else {
    emit(findings, replaced_how(subject({}, slot.role, path).text("exists, will be "), path));
    warn_if_owner_only(findings, slot.role, path, probe);
  }
}

// Which part of the bulletins entry `k` colors, and what it is (background, attribute or
// foreground).
Line color_subject(std::size_t k, int line_number) {
  Line line;
  line.text(kWarning).text("color ").number(static_cast<long long>(k) + 1).text(" (");
  if (k == kBackground) {
    line.text("background");
  } else {
    line.text(kColoredParts[(k - 1) / 2]).text(k % 2 == 1 ? " attribute" : " foreground");
  }
  if (line_number == 0) {
    line.text(", not in NUVIK.COL) ");
  } else {
    line.text(", line ").number(line_number).text(" of NUVIK.COL) ");
  }
  return line;
}

void check_color_value(Findings& findings, const ColorFileLines& lines, const ColorTable& colors,
                       std::size_t k) {
  const std::int16_t value = colors.entries[k];
  if (k < lines.entries_read && !lines.holds_number[k]) {
    emit(findings, color_subject(k, lines.line[k]).text("is not a number: it reads as 0"));
    return;
  }
  if (k == kBackground) {
    if (value < kFirstBackground || value > kLastBackground) {
      emit(findings, color_subject(k, lines.line[k])
                         .text("is ")
                         .number(value)
                         .text(", not a background color (40 to 47)"));
    }
  } else if (k % 2 == 1) {
    if (value != 0 && value != 1) {
      emit(findings, color_subject(k, lines.line[k])
                         .text("is ")
                         .number(value)
                         .text(", not 0 (normal) or 1 (bright)"));
    }
  } else if (value < kFirstForeground || value > kLastForeground) {
    emit(findings, color_subject(k, lines.line[k])
                       .text("is ")
                       .number(value)
                       .text(", not a foreground color (30 to 37)"));
  }
}

void check_text(Findings& findings, std::string_view name, const LineText& text, int line_number) {
  Line line;
  line.text(name).text(": ");
  if (line_number == 0) {
    line.text("none in NUVIK.COL, not written");
  } else if (!is_printed(text)) {
    line.text("NONE, not written");
  } else {
    std::string_view shown = text.view();
    if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
    line.text("\"").outside(shown).text("\"");
  }
  emit(findings, line);
}

// Reads NUVIK.COL with the run's own reader into records as fresh as the run's, so that every
// entry is judged as the bulletins will use it, those a short file leaves out included.
void check_colors(Findings& findings, platform::FileIdentity& identity) {
  ColorTable colors;
  BulletinText texts;
  ColorFileLines lines;
  if (!read_color_file(kColorFileName, static_cast<std::uint16_t>(kColorEntries), colors, texts,
                       &lines)) {
    emit(findings, Line{}.text("color file NUVIK.COL: none; built-in colors, no header or footer"));
    return;
  }
  // The run asks for NUVIK.COL's identity the same way, by its name, before each bulletin's open.
  (void)platform::identify_path(kColorFileName, identity);
  std::size_t numbers = 0;
  for (std::size_t k = 0; k < lines.entries_read; ++k) numbers += lines.holds_number[k] ? 1 : 0;
  emit(findings, Line{}
                     .text("color file NUVIK.COL: ")
                     .number(static_cast<long long>(numbers))
                     .text(" of 19 colors are numbers"));
  if (lines.entries_read < kColorEntries) {
    emit(findings, Line{}
                       .text(kWarning)
                       .text("NUVIK.COL ends after ")
                       .number(static_cast<long long>(lines.entries_read))
                       .text(" colors: the rest are 0"));
  }
  // Numbers first and text lines after them: the sysop wrote fewer than 19, and the text lines
  // meant as header and footer are read as colors instead.
  std::size_t leading = 0;
  while (leading < lines.entries_read && lines.holds_number[leading]) ++leading;
  if (leading < kColorEntries && leading < lines.entries_read) {
    bool numbers_after = false;
    for (std::size_t k = leading; k < lines.entries_read; ++k) {
      numbers_after = numbers_after || lines.holds_number[k];
    }
    if (!numbers_after) {
      emit(findings, Line{}
                         .text(kWarning)
                         .text("NUVIK.COL has ")
                         .number(static_cast<long long>(leading))
                         .text(" color numbers, not 19: the text lines after them are read as "
                               "colors, so the header and footer come from later lines"));
    }
  }
  for (std::size_t k = 0; k < kColorEntries; ++k) check_color_value(findings, lines, colors, k);
  if (lines.header_holds_number) {
    emit(findings, Line{}
                       .text(kWarning)
                       .text("the header (line ")
                       .number(lines.header_line)
                       .text(" of NUVIK.COL) holds a number: more than 19 colors?"));
  }
  check_text(findings, "header", texts.header, lines.header_line);
  check_text(findings, "footer", texts.footer, lines.footer_line);
}

}  // namespace

int check_settings(std::string_view settings_path) {
  Findings findings;
  std::array<char, platform::kPathBytes> here{};
  const std::string_view directory = platform::current_directory(here);
  if (!directory.empty()) {
    emit(findings, Line{}.text("relative paths are taken from ").outside(directory));
  }
  platform::FileHandle settings_file;
  if (!platform::open_plain_read(settings_path, settings_file)) {
    problem(findings, subject(kProblem, "settings file", settings_path)
                          .text("cannot be read: ")
                          .text(platform::error_text(settings_file.error)));
    emit(findings, Line{}.text("check: a run would fail"));
    return 1;
  }
  static std::array<char, kSettingsBuffer + platform::kReadSlack> buffer;
  platform::TextReader reader = platform::text_reader_for_fd(settings_file.fd, buffer);
  RunSettings settings;
  read_settings(reader, settings);
  platform::close_file(settings_file);
  // Settings file, callers log, NUVIK.COL: the files no bulletin may be written over.
  std::array<platform::FileIdentity, 3> inputs{settings_file.identity, {}, {}};
  emit(findings, subject({}, "settings file", settings_path)
                     .number(settings.lines_present)
                     .text(" of 6 lines"));
  emit(findings, Line{}.text("BBS name: \"").outside(settings.bbs_name.view()).text("\""));

  const std::string_view log_path = settings.callers_log_path.view();
  if (log_path == kDisablingPath) {
    problem(findings, Line{}.text(kProblem).text(
                          "callers log: NONE, so a run reads nothing, writes nothing and ends "
                          "with 1"));
  } else if (!report_missing_line(findings, settings, settings_path, "callers log", kCallersLogLine,
                                  log_path)) {
    warn_of_blanks(findings, "callers log", log_path);
    platform::FileHandle log;
    if (platform::open_shared_log(log_path, log)) {
      inputs[1] = log.identity;
      platform::close_file(log);
      emit(findings, subject({}, "callers log", log_path).text("can be read"));
    } else {
      problem(findings, subject(kProblem, "callers log", log_path)
                            .text("cannot be read: ")
                            .text(platform::error_text(log.error)));
    }
  }
  emit(findings,
       Line{}.text(excludes_local_logons(settings) ? "local logons: left out (line 6 begins with N)"
                                                   : "local logons: counted"));

  check_colors(findings, inputs[2]);

  const std::array<BulletinSlot, 3> slots = {{
      {"ANSI bulletin", kAnsiBulletinLine, &settings.ansi_bulletin_path},
      {"plain bulletin", kAsciiBulletinLine, &settings.ascii_bulletin_path},
      {"RIP bulletin", kRipBulletinLine, &settings.rip_bulletin_path},
  }};
  std::array<BulletinTarget, 3> bulletins{};
  // A NONE log ends the run before any bulletin is opened, but what they would meet still shows.
  for (std::size_t k = 0; k < slots.size(); ++k) {
    check_bulletin(findings, slots[k], settings_path, settings, inputs, bulletins, k);
  }
  if (findings.problems == 0) {
    emit(findings, Line{}.text("check: a run would report nothing"));
  } else {
    emit(findings, Line{}
                       .text("check: a run would fail (")
                       .number(findings.problems)
                       .text(findings.problems == 1 ? " problem)" : " problems)"));
  }
  return findings.problems == 0 && !findings.output_failed ? 0 : 1;
}

}  // namespace nuvik
