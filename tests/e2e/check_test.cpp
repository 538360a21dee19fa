// nuvik --check: one line per finding on standard output, exit 0 exactly when a real run of the
// same settings would report nothing, and never a file created, written or cut.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "e2e/screen_checks.h"

namespace e2e {
namespace {

const std::string kColors =
    "; the example's colors\n40\n1\n37\n1\n33\n1\n31\n1\n32\n1\n33\n1\n34\n1\n35\n1\n36\n1\n37\n"
    "Our week:\nNONE\n";

// One row of the table: what to put in the folder and what --check must then say about it. The
// exit code is expected from a real run on the same set-up too, so a row with nothing worse than
// warnings has 0.
struct Case {
  const char* name;
  std::string settings;
  std::function<void(const fs::path&)> extra;  // more set-up after the example's files
  int exit_code;
  std::vector<std::string> lines;  // each must be a line of the report
  Lock lock = Lock::none;
  std::string_view held = {};
};

// Splits without the line ends and keeps empty lines between others. A final newline adds no empty
// last line: "a\nb\n" and "a\nb" both give a and b. Without a last newline end is npos, and substr
// cuts the huge length to what is left.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::string board(std::string_view ansi, std::string_view ascii = "DOW.ASC",
                  std::string_view rip = "DOW.RIP", std::string_view log = kLogName) {
  return settings_text(log, ansi, ascii, rip);
}

TEST(Check, FindingsAndTheirExitCodes) {
  const auto nothing = [](const fs::path&) {};
  // Returns a set-up step that owns a copy of the text: the parameter is gone when the step runs,
  // so the inner lambda must capture by value.
  const auto colors = [](std::string text) {
    return [text](const fs::path& dir) { write_file(dir / "NUVIK.COL", text); };
  };
  std::string bad_numbers = kColors;
  bad_numbers.replace(bad_numbers.find("\n40\n"), 4, "\n44\n");     // a background still
  bad_numbers.replace(bad_numbers.find("\n33\n"), 4, "\n38\n");     // title foreground
  bad_numbers.replace(bad_numbers.find("\n1\n31"), 5, "\nxy\n31");  // Sunday attribute
  // Here are 17 numbers and no comment line. The two text lines then fill places 18 and 19 of the
  // colors, so no line is left for the header, which is what the row expects.
  std::string few_numbers = "40\n1\n37\n1\n33\n1\n31\n1\n32\n1\n33\n1\n34\n1\n35\n1\n36\n";
  few_numbers += "Our week:\nBye\n";
  const std::vector<Case> cases = {
      {"the example",
       board("DOW.ANS"),
       colors(kColors),
       0,
       {"callers log CALLERS.LOG: can be read",
        "ANSI bulletin DOW.ANS: will be made, then replaced whole (a new file beside it, renamed "
        "over it)",
        "header: \"Our week:\"", "footer: NONE, not written",
        "color file NUVIK.COL: 19 of 19 colors are numbers", "check: a run would report nothing"}},
      {"no color file, an old bulletin, a device",
       board("DOW.ANS", "/dev/null"),
       [](const fs::path& dir) { write_file(dir / "DOW.ANS", "old\r\n"); },
       0,
       {"color file NUVIK.COL: none; built-in colors, no header or footer",
        "ANSI bulletin DOW.ANS: exists, will be replaced whole (a new file beside it, renamed "
        "over it)",
        "plain bulletin /dev/null: a device, written as it is"}},
      {"colors a bulletin cannot use",
       board("DOW.ANS"),
       colors(bad_numbers),
       0,
       {"warning: color 5 (title foreground, line 6 of NUVIK.COL) is 38, not a foreground color "
        "(30 to 37)",
        "warning: color 6 (Sunday attribute, line 7 of NUVIK.COL) is not a number: it reads as 0"}},
      {"fewer than 19 numbers",
       board("DOW.ANS"),
       colors(few_numbers),
       0,
       {"warning: NUVIK.COL has 17 color numbers, not 19: the text lines after them are read as "
        "colors, so the header and footer come from later lines",
        "header: none in NUVIK.COL, not written"}},
      {"a short color file: the colors it lacks are 0 in the bulletins",
       board("DOW.ANS"),
       colors("40\n1\n37\n"),
       0,
       {"color file NUVIK.COL: 3 of 19 colors are numbers",
        "warning: NUVIK.COL ends after 3 colors: the rest are 0",
        "warning: color 5 (title foreground, not in NUVIK.COL) is 0, not a foreground color (30 "
        "to 37)",
        "warning: color 19 (Saturday foreground, not in NUVIK.COL) is 0, not a foreground color "
        "(30 to 37)",
        "header: none in NUVIK.COL, not written"}},
      {"no settings file",
       "",
       [](const fs::path& dir) { fs::remove(dir / "NUVIK.CFG"); },
       1,
       {"problem: settings file NUVIK.CFG: cannot be read: No such file or directory"}},
      {"log switched off",
       board("DOW.ANS", "DOW.ASC", "DOW.RIP", "NONE"),
       nothing,
       1,
       {"problem: callers log: NONE, so a run reads nothing, writes nothing and ends with 1"}},
      {"log missing",
       board("DOW.ANS", "DOW.ASC", "DOW.RIP", "NOLOG"),
       nothing,
       1,
       {"problem: callers log NOLOG: cannot be read: No such file or directory"}},
      {"a line missing",
       "Board\nCALLERS.LOG\n",
       nothing,
       1,
       {"problem: ANSI bulletin: line 3 of NUVIK.CFG is missing",
        "problem: RIP bulletin: line 5 of NUVIK.CFG is missing",
        "check: a run would fail (3 problems)"}},
      {"a missing directory",
       board("nodir/dow.ans"),
       nothing,
       1,
       {"problem: ANSI bulletin nodir/dow.ans: its directory nodir does not exist"}},
      {"a directory",
       board("bull"),
       [](const fs::path& dir) { fs::create_directory(dir / "bull"); },
       1,
       {"problem: ANSI bulletin bull: is a directory"}},
      {"names the log",
       board("DOW.ANS", "./CALLERS.LOG"),
       nothing,
       1,
       {"problem: plain bulletin ./CALLERS.LOG: names the callers log"}},
      {"names the settings file",
       board("NUVIK.CFG"),
       nothing,
       1,
       {"problem: ANSI bulletin NUVIK.CFG: names the settings file"}},
      {"names NUVIK.COL",
       board("DOW.ANS", "DOW.ASC", "NUVIK.COL"),
       colors(kColors),
       1,
       {"problem: RIP bulletin NUVIK.COL: names NUVIK.COL"}},
      {"two bulletins, one file",
       board("DOW.ANS", "./DOW.ANS"),
       [](const fs::path& dir) { write_file(dir / "DOW.ANS", "old\r\n"); },
       1,
       {"problem: plain bulletin ./DOW.ANS: names the same file as another bulletin"}},
      {"two bulletins, one file still to be made",
       board("same.txt", "./same.txt"),
       nothing,
       1,
       {"ANSI bulletin same.txt: will be made, then replaced whole (a new file beside it, renamed "
        "over it)",
        "problem: plain bulletin ./same.txt: names the same file as another bulletin"}},
      {"a link to nothing and the file it would make",
       board("link.ans", "sub/real.ans"),
       [](const fs::path& dir) {
         // The folder sub must exist, or the row would report a missing directory instead. The
         // link's target is resolved from the link's own folder, so link.ans and sub/real.ans lead
         // to one file, though that file is not there yet.
         fs::create_directory(dir / "sub");
         fs::create_symlink("sub/real.ans", dir / "link.ans");
       },
       1,
       {"ANSI bulletin link.ans: will be made, then replaced whole (a new file beside it, renamed "
        "over it)",
        "problem: plain bulletin sub/real.ans: names the same file as another bulletin"}},
      {"blanks around a path are part of its name, and a second hard link is kept",
       board("DOW.ANS ", " DOW.ASC", "DOW.RIP"),
       [](const fs::path& dir) {
         // The file must exist before it can get a second name. Renaming a new file over DOW.RIP
         // would leave ALSO.RIP with the old bytes, which is why this bulletin is written in
         // place.
         write_file(dir / "DOW.RIP", "old\r\n");
         fs::create_hard_link(dir / "DOW.RIP", dir / "ALSO.RIP");
       },
       0,
       {"warning: ANSI bulletin path \"DOW.ANS \" (8 bytes) ends with a blank, which is part of "
        "the file's name",
        "warning: plain bulletin path \" DOW.ASC\" (8 bytes) begins with a blank, which is part of "
        "the file's name",
        "RIP bulletin DOW.RIP: exists, will be written over in place: it has other hard links"}},
      {"a new file with a name too long for its new file beside it is written in place",
       board(std::string(242, 'n')),
       nothing,
       0,
       {"ANSI bulletin " + std::string(242, 'n') +
        ": will be made, then written over in place: its name is too long for a new file beside "
        "it"}},
      {"a bulletin only its owner may read",
       board("DOW.ANS"),
       [](const fs::path& dir) {
         write_file(dir / "DOW.ANS", "old\r\n");
         // Without a perm_options argument the whole mode is replaced, so the result is 0600
         // whatever the umask gave the new file.
         fs::permissions(dir / "DOW.ANS", fs::perms(0600));
       },
       0,
       {"warning: ANSI bulletin DOW.ANS: only its owner may read it (mode 0600); a BBS that runs "
        "as another user cannot show it"}},
      {"held with a lock of a DOS emulator",
       board("DOW.ANS"),
       nothing,
       1,
       {"problem: ANSI bulletin DOW.ANS: held by another program"},
       Lock::ofd,
       "DOW.ANS"},
      {"held with flock",
       board("DOW.ANS"),
       nothing,
       1,
       {"problem: ANSI bulletin DOW.ANS: held by another program"},
       Lock::flock,
       "DOW.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds the same starting state for the checked folder and the real run. The extra step comes
    // last so that it can undo or add to the files before it: the row without a settings file
    // removes the NUVIK.CFG just written.
    const auto setup = [&](const fs::path& dir) {
      fs::copy_file(sample_log("case0000"), dir / kLogName);
      write_file(dir / "NUVIK.CFG", c.settings);
      c.extra(dir);
    };
    TempDir dir("check");
    setup(dir.path);
    RunResult check;
    {
      HeldFile hold(dir.path / c.held, c.lock);
      // Taken after hold is set up, so that a change made by holding the file is not blamed on
      // --check.
      const auto before = snapshot(dir.path);
      check = run_detached(dir.path, {"--check"});
      EXPECT_TRUE(snapshot(dir.path) == before) << "--check made, wrote or cut a file";
      // The option may follow the settings path, too.
      const RunResult after_path = run_detached(dir.path, {"NUVIK.CFG", "--check"});
      EXPECT_TRUE(snapshot(dir.path) == before) << "NUVIK.CFG --check made, wrote or cut a file";
      EXPECT_EQ(after_path.out, check.out);
    }
    EXPECT_EQ(check.exit_code, c.exit_code) << check.out;
    EXPECT_EQ(check.err, "");
    const auto lines = lines_of(check.out);
    // Whole lines must match, but further lines in the report and the order of lines are left
    // open.
    for (const std::string& expected : c.lines) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
          << "no line \"" << expected << "\" in\n"
          << check.out;
    }
    // A real run of the same settings agrees: it reports nothing exactly when --check says so.
    TempDir real("check-real");
    // A real run writes bulletins, so it gets a folder of its own, with its own hold that lives
    // until the end of this pass.
    setup(real.path);
    HeldFile hold(real.path / c.held, c.lock);
    EXPECT_EQ(run_detached(real.path, {}).exit_code, c.exit_code) << "the real run disagrees";
  }
}

// Bytes of a name or path that could steer the terminal show as \xNN.
TEST(Check, OutsideBytesAreShownEscaped) {
  TempDir dir("check-bytes");
  fs::copy_file(sample_log("case0000"), dir.path / kLogName);
  // The name line carries an escape sequence that sets a terminal's title, the ANSI path one that
  // clears the screen. A \x escape in C++ takes in every hex digit that follows, so the characters
  // after \x1b and \x07 must not be hex digits: "\x07B" would be a single byte.
  write_file(dir.path / "NUVIK.CFG", "Evil\x1b]0;owned\x07 BBS\n" + std::string(kLogName) +
                                         "\nno\x1b[2Jdir/x\nNONE\nNONE\nY\n");
  const RunResult check = run_detached(dir.path, {"--check"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.out.find('\x1b'), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("BBS name: \"Evil\\x1B]0;owned\\x07 BBS\""), std::string::npos)
      << check.out;
  // The finding prints the path and then its directory part, and both must come out escaped. That
  // directory does not exist, hence the exit code 1.
  EXPECT_NE(check.out.find("problem: ANSI bulletin no\\x1B[2Jdir/x: its directory "
                           "no\\x1B[2Jdir does not exist"),
            std::string::npos)
      << check.out;
}

}  // namespace
}  // namespace e2e
