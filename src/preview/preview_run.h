// nuvik-preview as a whole: its command line, and the run that reads a bulletin, tells its form
// and shows it as a PNG picture or on the terminal. The only module of the preview that prints;
// main.cpp hands it argc/argv and exits with what it returns.
#pragma once

#include <string_view>

#include "platform/command_line.h"

namespace nuvik::preview {

inline constexpr std::string_view kPreviewVersion = "2.00";
// As grep and diff have them: 2 is for a command line that cannot be run.
inline constexpr int kExitShown = 0;
inline constexpr int kExitFileFailure = 1;
inline constexpr int kExitUsage = 2;

enum class PreviewAction { show, help, version, usage_error };
// Where the bulletin goes: a PNG picture (to standard output when its name is "-"), the
// terminal, or the terminal when standard output is one (neither option given).
enum class PreviewOutput { png, terminal, terminal_if_one };
// The --png name that means standard output, as for most programs that write a file.
inline constexpr std::string_view kStandardOutputName = "-";

struct PreviewRequest {
  PreviewAction action = PreviewAction::usage_error;
  PreviewOutput output = PreviewOutput::terminal_if_one;
  std::string_view picture_path;   // --png
  std::string_view bulletin_path;  // FILE
  // Where the RIP terminal's stroked fonts and icons are (--fonts, --icons); empty when not
  // given, and then the environment or a folder beside FILE says.
  std::string_view fonts_folder;
  std::string_view icons_folder;
  bool verbose = false;
  platform::UsageProblem usage;  // for a usage error
  bool operator==(const PreviewRequest&) const = default;
};

// Reads `nuvik-preview [--png OUT.png | --term] [--fonts DIR] [--icons DIR] [--verbose] FILE`
// with the suite's parser.
// --help, then --version, win over anything else given with them. Without --png or --term the
// output is terminal_if_one: whether standard output is a terminal is the run's to find out,
// after FILE has been read, so that a missing FILE is what a user hears of first. Any arguments
// give a request: an unknown option, a missing or empty value, --png with --term and a missing
// FILE are usage errors with their words.
// The environment variables that name the fonts' and icons' folders when the options do not.
inline constexpr const char* kFontsVariable = "NUVIK_RIP_FONTS";
inline constexpr const char* kIconsVariable = "NUVIK_RIP_ICONS";
[[nodiscard]] PreviewRequest read_preview_command_line(int argc, const char* const* argv);

// What --help shows.
[[nodiscard]] std::string_view preview_usage();

// Runs the program on the real standard output and error; returns the exit code: kExitShown,
// kExitFileFailure when the bulletin cannot be read or drawn or the output cannot be written,
// kExitUsage for a usage error.
int run_preview(int argc, const char* const* argv);

}  // namespace nuvik::preview
