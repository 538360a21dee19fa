/*
 * Turns a command line into a shown bulletin and an exit code. run_preview parses the arguments
 * into a request, loads the whole file, settles where the output goes, checks that destination,
 * and then branches on the form found in the bytes. The RIPscrip branch and the text branch both
 * end in write_picture or write_out, whose status becomes the exit code. The request holds string
 * views, so the text behind them must outlive the run. Messages go to standard error, which keeps
 * standard output for the picture, the text, the help or the version.
 */
#include "preview/preview_run.h"

#include <array>
#include <cstdlib>
#include <string>

#include "platform/command_line.h"
#include "platform/diagnostics.h"
#include "platform/process.h"
#include "platform/shared_file.h"
#include "platform/terminal_size.h"
#include "preview/png_file.h"
#include "preview/preview_file.h"
#include "preview/preview_form.h"
#include "preview/preview_pictures.h"
#include "preview/preview_rip_files.h"
#include "preview/preview_terminal.h"
#include "preview/preview_text_screen.h"
#include "preview/rip_render.h"

namespace nuvik::preview {
namespace {

constexpr std::string_view kProgram = "nuvik-preview";
constexpr std::string_view kPng = "--png";
constexpr std::string_view kTerm = "--term";
constexpr std::string_view kVerbose = "--verbose";
constexpr std::string_view kFonts = "--fonts";
constexpr std::string_view kIcons = "--icons";
// The flag says whether a value follows the option. --help and --version have no entry: the parser
// reports them through its own help and version members.
constexpr std::array<platform::OptionRule, 5> kOptions = {{
    {kPng, true},
    {kTerm, false},
    {kFonts, true},
    {kIcons, true},
    {kVerbose, false},
}};

// Far beyond any terminal: a LINES above it is taken as not said.
constexpr int kMaxTerminalRows = 10000;

constexpr std::string_view kNotATerminal =
    "standard output is not a terminal: give --png OUT.png or --term";
// The bytes of a PNG picture would reach the terminal as control sequences and garbage.
constexpr std::string_view kPictureToTerminal =
    "standard output is a terminal: a PNG picture is not written to it";

// Option names, variable names, exit codes and sizes are written out here as plain text, so a
// change to kOptions, the kExit constants or the folder variables has to be repeated by hand.
constexpr std::string_view kUsage =
    "Usage: nuvik-preview [--png OUT.png | --term] [--fonts DIR] [--icons DIR]\n"
    "                     [--verbose] FILE\n"
    "\n"
    "Shows a bulletin the way callers see it: as a PNG picture or in this terminal. The form\n"
    "comes from the content, never from the file name: RIPscrip when a line begins with \"!|\",\n"
    "ANSI when the file holds escape sequences, else plain code page 437 text.\n"
    "\n"
    "  --png OUT.png  draw the bulletin into OUT.png (\"-\": to standard output, which must not\n"
    "                 be a terminal): ANSI and plain text in 80 columns of 9x16 cells (the\n"
    "                 IBM PC font), RIPscrip as its 640x350 screen\n"
    "  --term         show it here: text in UTF-8 with its colors, RIPscrip in half blocks\n"
    "                 (24-bit color) fitted to the terminal's width\n"
    "  --fonts DIR    the RIPscrip terminal's stroked fonts (TRIP.CHR ...): else the folder\n"
    "                 $NUVIK_RIP_FONTS names, else a FONTS folder beside FILE\n"
    "  --icons DIR    its icons (*.ICN): else $NUVIK_RIP_ICONS, else an ICONS folder beside FILE\n"
    "  --verbose      say on standard error which form was found and, for RIPscrip, which\n"
    "                 commands were not drawn\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Without --png or --term the bulletin is shown in the terminal when standard output is one.\n"
    "A stroked font that is not found is drawn in the 8x8 font and a missing icon as the\n"
    "terminal's note; either is said on standard error, once a file.\n"
    "Exit code 0 when shown, 1 when FILE cannot be read or drawn or the output cannot be\n"
    "written, 2 for a usage error.\n";

// Serves the parser's checks and also the two late refusals in run_preview, which depend on what
// standard output is. The argument is the option at fault and stays empty when no single option is
// to blame.
PreviewRequest usage_error(std::string_view words, std::string_view argument = {}) {
  return platform::usage_error_request<PreviewRequest>({words, argument});
}

// Starts a message as "nuvik-preview: " or, with a path, "nuvik-preview: FILE: ". An empty path
// leaves out its colon too, so callers that place the path later in the sentence pass {}.
platform::MessageLine line_about(std::string_view path) {
  platform::MessageLine line;
  platform::add_text(line, kProgram);
  platform::add_text(line, ": ");
  if (!path.empty()) {
    platform::add_outside_text(line, path);
    platform::add_text(line, ": ");
  }
  return line;
}

// Joins words, path and reason as "nuvik-preview: cannot read FILE: reason". No space is put
// between words and path, so words must end in one. Returning the exit code lets a caller report
// and leave in one statement.
int fail(std::string_view words, std::string_view path, std::string_view reason) {
  platform::MessageLine line = line_about({});
  platform::add_text(line, words);
  platform::add_outside_text(line, path);
  platform::add_text(line, ": ");
  platform::add_outside_text(line, reason);
  platform::emit_to_standard_error(line);
  return kExitFileFailure;
}

// The argument goes first here and the words second, the reverse of usage_error above.
int report_usage_error(const PreviewRequest& request) {
  platform::report_usage_error(kProgram, request.usage.argument, request.usage.words);
  return kExitUsage;
}

// "-" has its special meaning only together with PNG output. The terminal check, the same-file
// check and write_picture all ask this one function, so they agree on what "-" is.
bool picture_to_standard_output(const PreviewRequest& request) {
  return request.output == PreviewOutput::png && request.picture_path == kStandardOutputName;
}

// Takes text and PNG bytes alike: the view carries the length, so zero bytes inside a picture do
// not end it. A failed write is reported on standard error and becomes exit code 1.
int write_out(std::string_view text) {
  if (platform::write_standard_output(text)) return kExitShown;
  platform::MessageLine line = line_about({});
  platform::add_text(line, "cannot write to standard output");
  platform::emit_to_standard_error(line);
  return kExitFileFailure;
}

// Whether --png names the bulletin itself, however spelt (a link, "./", ".."): the picture would
// be written over the file it shows. Devices are never the same file here, as for nuvik.
bool picture_replaces_bulletin(const PreviewRequest& request) {
  if (picture_to_standard_output(request)) return false;
  platform::FileIdentity picture;
  platform::FileIdentity bulletin;
  // Both paths must be identified before they are compared. If either cannot be, for example
  // because OUT.png does not exist yet, the answer is false and the run goes on to write.
  return platform::identify_path(request.picture_path, picture) &&
         platform::identify_path(request.bulletin_path, bulletin) &&
         platform::same_regular_file(picture, bulletin);
}

// Names two paths, which fail() has no room for, but returns the same exit code.
int refuse_picture_over_bulletin(const PreviewRequest& request) {
  platform::MessageLine line = line_about({});
  platform::add_text(line, "cannot write ");
  platform::add_outside_text(line, request.picture_path);
  platform::add_text(line, ": names the same file as ");
  platform::add_outside_text(line, request.bulletin_path);
  platform::emit_to_standard_error(line);
  return kExitFileFailure;
}

int write_picture(const PreviewRequest& request, const RgbPicture& picture) {
  std::string error;
  if (picture_to_standard_output(request)) {
    std::string bytes;
    // The picture is encoded completely in memory before the first byte goes out, so an encoding
    // error leaves standard output empty instead of holding half a picture.
    if (!encode_png(picture, bytes, error)) return fail("cannot write ", "-", error);
    return write_out(bytes);
  }
  if (!write_png(std::string(request.picture_path), picture, error)) {
    return fail("cannot write ", request.picture_path, error);
  }
  return kExitShown;
}

// The rows of the terminal: as the user's LINES says (the variable POSIX gives a user to state
// the terminal's height, over what the terminal reports), else as the terminal says; 0 when
// neither does, and the picture is then fitted to the width alone.
int terminal_rows() {
  const char* lines = std::getenv("LINES");
  // A LINES that is set but empty counts as unset.
  if (lines == nullptr || *lines == '\0') return platform::terminal_rows();
  int rows = 0;
  for (const char* c = lines; *c != '\0'; ++c) {
    // One character that is not a digit rejects the whole value: "40x" or "-5" falls back to the
    // terminal's own answer instead of being read in part. The size test stands before the
    // multiplication, which keeps rows from overflowing on a long run of digits.
    if (*c < '0' || *c > '9' || rows > kMaxTerminalRows) return platform::terminal_rows();
    rows = rows * 10 + (*c - '0');
  }
  return rows;
}

// One line for each font or icon file a RIP screen named and the preview did not read.
void note_missed_files(const FolderRipFiles& files) {
  for (const RipFileMiss& miss : files.misses()) {
    platform::MessageLine line = line_about({});
    platform::add_text(line, miss.font ? "stroked font " : "icon ");
    // Three cases: with a reason, the folder, file and reason are given; without one, either no
    // folder was known, and the message lists the ways to name one, or the folder is named as the
    // place where the file was not found.
    if (!miss.reason.empty()) {
      platform::add_outside_text(line, miss.folder + "/" + miss.file);
      platform::add_text(line, ": ");
      platform::add_outside_text(line, miss.reason);
    } else {
      platform::add_outside_text(line, miss.file);
      if (miss.folder.empty()) {
        platform::add_text(line, miss.font
                                     ? " not found (no --fonts, $NUVIK_RIP_FONTS or FONTS folder)"
                                     : " not found (no --icons, $NUVIK_RIP_ICONS or ICONS folder)");
      } else {
        platform::add_text(line, " not found in ");
        platform::add_outside_text(line, miss.folder);
      }
    }
    platform::add_text(line, miss.font ? ": drawn in the 8x8 font" : ": drawn as missing");
    platform::emit_to_standard_error(line);
  }
}

// Called for --verbose alone. An empty list is still reported, as "none", so silence cannot be
// mistaken for a complete drawing.
void note_rip_report(const RipReport& report) {
  platform::MessageLine line = line_about({});
  platform::add_text(line, "RIPscrip commands not drawn:");
  if (report.skipped_commands.empty()) platform::add_text(line, " none");
  for (const std::string& command : report.skipped_commands) {
    platform::add_text(line, " ");
    platform::add_outside_text(line, command);
  }
  platform::emit_to_standard_error(line);
}

// Said with or without --verbose: the picture is not the whole bulletin.
void note_stopped_for_work(const RipReport& report) {
  if (!report.stopped_for_work) return;
  platform::MessageLine stopped = line_about({});
  platform::add_text(stopped, "RIPscrip drawing stopped: too much work");
  platform::emit_to_standard_error(stopped);
}

// Draws first and reports afterwards, because the skipped commands, the missed files and the early
// stop are known only once render_rip has returned. The notes go out before the picture, so in a
// terminal they stand above it. The static screen is shared by all calls, so two threads must not
// run this at once.
int show_rip(const PreviewRequest& request, std::string_view bytes) {
  // A screen is a quarter of a megabyte: it lives once, for the life of the process.
  static RipScreen screen;
  RipReport report;
  // Each folder is worked out from the option, the environment variable, the bulletin's path and a
  // default folder name. getenv gives null for an unset variable, and that null is handed on as it
  // is. The object must live past render_rip, since its misses are read later.
  FolderRipFiles files(rip_folder(request.fonts_folder, std::getenv(kFontsVariable),
                                  request.bulletin_path, kRipFontsFolder),
                       rip_folder(request.icons_folder, std::getenv(kIconsVariable),
                                  request.bulletin_path, kRipIconsFolder));
  render_rip(bytes, screen, &report, kRipMaxWork, &files);
  if (request.verbose) note_rip_report(report);
  note_missed_files(files);
  note_stopped_for_work(report);
  const RgbPicture picture = rip_screen_picture(screen);
  if (request.output == PreviewOutput::png) return write_picture(request, picture);
  return write_out(picture_for_terminal(picture, platform::terminal_columns(), terminal_rows()));
}

// The text is interpreted even for a PNG, but there the screen serves only the row limit: the
// picture is drawn from the raw bytes by draw_text_picture. For the terminal the screen itself is
// what gets printed.
int show_text(const PreviewRequest& request, std::string_view bytes, BulletinForm form) {
  TextScreen screen;
  interpret_text(bytes, form, screen);
  if (request.output == PreviewOutput::png) {
    // The library's picture would grow with the text: past the rows kept it is not drawn.
    if (screen.cut) {
      return fail("cannot draw ", request.bulletin_path,
                  "more than " + std::to_string(kMaxTextRows) + " rows");
    }
    RgbPicture picture;
    std::string error;
    if (!draw_text_picture(bytes, picture, error)) {
      return fail("cannot draw ", request.bulletin_path, error);
    }
    return write_picture(request, picture);
  }
  // The status is kept while the note about cut rows is written after the text. A shortened
  // bulletin therefore still counts as shown, while a failed write keeps its exit code 1.
  const int status = write_out(text_screen_for_terminal(screen));
  if (screen.cut) {
    platform::MessageLine line = line_about(request.bulletin_path);
    platform::add_text(line, "only the first " + std::to_string(kMaxTextRows) + " rows shown");
    platform::emit_to_standard_error(line);
  }
  return status;
}

}  // namespace

std::string_view preview_usage() { return kUsage; }

// The order of the checks decides which error a user sees, since the first one found is returned:
// the parser's own problems, then --png with --term, then empty values, then a missing FILE.
PreviewRequest read_preview_command_line(int argc, const char* const* argv) {
  const platform::CommandLine line = platform::parse_command_line(argc, argv, kOptions);
  if (line.help) {
    PreviewRequest request;
    request.action = PreviewAction::help;
    return request;
  }
  if (line.version) {
    PreviewRequest request;
    request.action = PreviewAction::version;
    return request;
  }
  if (!line.ok()) {
    return platform::usage_error_request<PreviewRequest>(platform::usage_problem(line));
  }
  const platform::GivenOption* png = line.find(kPng);
  const bool term = line.find(kTerm) != nullptr;
  if (png != nullptr && term) return usage_error("--png and --term cannot be used together");
  if (png != nullptr && png->value.empty()) return usage_error("needs a file name", kPng);
  const platform::GivenOption* fonts = line.find(kFonts);
  const platform::GivenOption* icons = line.find(kIcons);
  // An empty folder in the request means that the option was not given, so an empty value is
  // refused here to keep the two apart.
  if (fonts != nullptr && fonts->value.empty()) return usage_error("needs a folder", kFonts);
  if (icons != nullptr && icons->value.empty()) return usage_error("needs a folder", kIcons);
  if (!line.has_operand) return usage_error("no FILE given");
  PreviewRequest request;
  request.action = PreviewAction::show;
  // Giving neither option is kept as a third state instead of being resolved here, so that parsing
  // does not depend on where standard output leads.
  request.output = png != nullptr ? PreviewOutput::png
                   : term         ? PreviewOutput::terminal
                                  : PreviewOutput::terminal_if_one;
  if (png != nullptr) request.picture_path = png->value;
  request.bulletin_path = line.operand;
  if (fonts != nullptr) request.fonts_folder = fonts->value;
  if (icons != nullptr) request.icons_folder = icons->value;
  request.verbose = line.find(kVerbose) != nullptr;
  return request;
}

int run_preview(int argc, const char* const* argv) {
  // Stands ahead of every path that writes, help and version included.
  platform::ignore_write_signals();
  // Not const: terminal_if_one is replaced further down.
  PreviewRequest request = read_preview_command_line(argc, argv);
  switch (request.action) {
    case PreviewAction::help:
      return write_out(kUsage);
    case PreviewAction::version:
      // The views are copied into strings because string_view has no + for joining.
      return write_out(std::string(kProgram) + " " + std::string(kPreviewVersion) + "\n" +
                       std::string(platform::kLicenceLine));
    case PreviewAction::usage_error:
      return report_usage_error(request);
    case PreviewAction::show:
      break;
  }
  std::string bytes;
  std::string error;
  // The bytes stay in this function until the end, as show_rip and show_text receive only a view
  // of them.
  if (!read_bulletin(std::string(request.bulletin_path), bytes, error)) {
    return fail("cannot read ", request.bulletin_path, error);
  }
  // Only now the output: what is wrong with FILE is said first, as a user fixes it first.
  if (request.output == PreviewOutput::terminal_if_one) {
    if (!platform::standard_output_is_terminal())
      return report_usage_error(usage_error(kNotATerminal));
    // From here on output is either png or terminal, which is why show_rip and show_text test for
    // png and treat everything else as the terminal.
    request.output = PreviewOutput::terminal;
  }
  if (picture_to_standard_output(request) && platform::standard_output_is_terminal()) {
    return report_usage_error(usage_error(kPictureToTerminal));
  }
  // Must come before anything is drawn or written: the bulletin is already in memory, but its file
  // on disk would be replaced by the picture.
  if (request.output == PreviewOutput::png && picture_replaces_bulletin(request)) {
    return refuse_picture_over_bulletin(request);
  }
  const BulletinForm form = detect_form(bytes);
  if (request.verbose) {
    platform::MessageLine line = line_about(request.bulletin_path);
    platform::add_text(line, form_name(form));
    platform::add_text(line, " bulletin");
    platform::emit_to_standard_error(line);
  }
  // ANSI and plain text share one path; the form is passed on because it decides whether escape
  // sequences act or show as glyphs.
  if (form == BulletinForm::rip) return show_rip(request, bytes);
  return show_text(request, bytes, form);
}

}  // namespace nuvik::preview
