// The command line of nuvik and the failure lines it leaves for a log: options anywhere on the
// line, usage errors as one line on standard error with exit 1, and, without a
// terminal, every failure named on standard error with its cause.
#include <gtest/gtest.h>

#include "e2e/screen_checks.h"

namespace e2e {
namespace {

constexpr std::string_view kUsageHint = " (see nuvik --help)\n";

void write_good_run(const fs::path& dir) {
  fs::copy_file(sample_log("case0000"), dir / kLogName);
  write_file(dir / "NUVIK.CFG", settings_text(kLogName, "DOW.ANS", "DOW.ASC", "DOW.RIP"));
}

TEST(CommandLine, OptionsAndUsageErrors) {
  const CommandCase cases[] = {
      {"unknown option",
       {"--bogus"},
       1,
       "",
       "nuvik: --bogus: unknown option" + std::string(kUsageHint)},
      {"an option matches whole",
       {"--checks"},
       1,
       "",
       "nuvik: --checks: unknown option" + std::string(kUsageHint)},
      {"an option that takes no value",
       {"--check=yes"},
       1,
       "",
       "nuvik: --check: takes no value" + std::string(kUsageHint)},
      {"bytes of an option shown as \\xNN",
       {"--\x1b[2J"},
       1,
       "",
       "nuvik: --\\x1B[2J: unknown option" + std::string(kUsageHint)},
      {"--help stands with anything", {"--bogus", "--help", "x"}, 0, "Usage: nuvik", ""},
      {"--version stands with anything, and names the licence",
       {"--version", "NUVIK.CFG"},
       0,
       "nuvik 2.00\nCopyright 2026 nuvik maintainers. MIT License: free to use, change and share, "
       "with no warranty.\n",
       ""},
      {"an option that needs a value",
       {"--days"},
       1,
       "",
       "nuvik: --days: needs a value" + std::string(kUsageHint)},
      {"too many options", std::vector<std::string>(17, "--check"), 1, "",
       "nuvik: --check: too many options" + std::string(kUsageHint)},
      {"an option after the settings path is an option",
       {"NUVIK.CFG", "--bogus"},
       1,
       "",
       "nuvik: --bogus: unknown option" + std::string(kUsageHint)},
      {"a single dash is no option",
       {"-h"},
       1,
       "",
       "nuvik: -h: options start with two dashes" + std::string(kUsageHint)},
      {"further paths are ignored", {"NUVIK.CFG", "OTHER.CFG"}, 0, "", ""},
      {"-- ends the options",
       {"--", "--bogus"},
       1,
       "",
       failure_log("Opening", "--bogus", "Input", "No such file or directory") + "\n"},
      {"after -- a single dash is a path",
       {"--", "-x"},
       1,
       "",
       failure_log("Opening", "-x", "Input", "No such file or directory") + "\n"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("command-line");
    write_good_run(dir.path);
    expect_command_case(run_detached(dir.path, c.args), c);
  }
}

// A usage error paints nothing: the banner is not even drawn.
TEST(CommandLine, UsageErrorPaintsNothing) {
  TempDir dir("usage-tty");
  write_good_run(dir.path);
  TerminalOptions options;
  options.args = {"--bogus"};
  options.stderr_to_pipe = true;
  const TerminalRun run = run_in_terminal(dir.path, options);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.raw, "");
  EXPECT_EQ(run.err, "nuvik: --bogus: unknown option" + std::string(kUsageHint));
}

// The causes that only this program knows: a path line the settings file lacks, and bytes of a
// path that could steer a log viewer. A successful run leaves nothing on either stream.
TEST(CommandLine, FailureLinesNameTheirCause) {
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> args;
    std::string err;  // without its line end; empty for a good run
  };
  const Case cases[] = {
      {"a good run stays silent", settings_text(kLogName, "DOW.ANS", "DOW.ASC", "DOW.RIP"), {}, ""},
      {"no line 2",
       "Board\n",
       {},
       failure_log("Opening", "", "Input", "line 2 of NUVIK.CFG is missing")},
      {"no line 3",
       "Board\nCALLERS.LOG\n",
       {},
       failure_log("Opening", "", "Output", "line 3 of NUVIK.CFG is missing")},
      {"no line 5, the settings named on the command line",
       "Board\nCALLERS.LOG\nNONE\nNONE\n",
       {"cfg/../NUVIK.CFG"},
       failure_log("Opening", "", "Output", "line 5 of cfg/../NUVIK.CFG is missing")},
      {"an empty line 3 is a path like any other",
       "Board\nCALLERS.LOG\n\nNONE\nNONE\nY\n",
       {},
       failure_log("Opening", "", "Output", "No such file or directory")},
      {"control bytes of a path",
       settings_text(kLogName, "bad\x1b[2Jdir/dow.ans", "NONE", "NONE"),
       {},
       failure_log("Opening", "bad\x1b[2Jdir/dow.ans", "Output", "No such file or directory")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto setup = [&](const fs::path& dir) {
      fs::copy_file(sample_log("case0000"), dir / kLogName);
      fs::create_directory(dir / "cfg");
      write_file(dir / "NUVIK.CFG", c.settings);
    };
    TerminalOptions options;
    options.args = c.args;
    const Outcome outcome = run_both_ways(setup, options, c.err);
    EXPECT_EQ(outcome.terminal.exit_code, c.err.empty() ? 0 : 1);
  }
}

}  // namespace
}  // namespace e2e
