// Runs of the real nuvik-preview: its exit codes and error lines, the pictures it writes, and
// what it shows on a terminal, read back through a terminal emulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "preview/conformance_files.h"
#include "preview/png_file.h"
#include "preview/rip_files_support.h"
#include "preview/rip_render.h"
#include "preview/terminal_support.h"

namespace {

namespace fs = std::filesystem;

#define ESC "\x1b"
#define CRLF "\r\n"

constexpr int kShown = 0;
constexpr int kFileFailure = 1;
constexpr int kUsageError = 2;
constexpr int kMaxRows = 1000;
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// A small ANSI bulletin: a yellow-on-blue title over a box corner.
constexpr std::string_view kSmallAnsi =
    ESC "[0;1;33;44mDay of Week" ESC "[0m" CRLF "\xda\xc4\xbf" CRLF;
constexpr std::string_view kSmallRip = "Header line" CRLF "!|1K|*|w0010271610|W00" CRLF;

class PreviewProgram : public testing::Test {
 protected:
  e2e::TempDir dir{"preview"};
  void SetUp() override {
    e2e::write_file(dir.path / "dow.ans", kSmallAnsi);
    e2e::write_file(dir.path / "dow.rip", kSmallRip);
    fs::create_directory(dir.path / "folder");
    fs::create_symlink("dow.ans", dir.path / "dow-link.png");
    std::string tall;
    for (int k = 0; k <= kMaxRows; ++k) tall += "row" CRLF;
    e2e::write_file(dir.path / "tall.ans", tall + "one too many");
    e2e::write_file(dir.path / "huge.ans", std::string(kMaxFileBytes + 1, 'x'));
  }
  e2e::RunResult run(const std::vector<std::string>& args) {
    return e2e::run_detached(dir.path, args);
  }
};

struct ErrorRow {
  std::vector<std::string> args;
  int exit_code;
  std::string error_line;  // all of standard error
};

TEST_F(PreviewProgram, ErrorsHaveTheirExitCodesAndOneLine) {
  const std::string hint = " (see nuvik-preview --help)\n";
  const ErrorRow rows[] = {
      {{"--frob", "dow.ans"}, kUsageError, "nuvik-preview: --frob: unknown option" + hint},
      {{"--fr\x1b[2Job", "dow.ans"},
       kUsageError,
       "nuvik-preview: --fr\\x1B[2Job: unknown option" + hint},
      {{"--png"}, kUsageError, "nuvik-preview: --png: needs a value" + hint},
      {{"--png="}, kUsageError, "nuvik-preview: --png: needs a file name" + hint},
      {{"--png", "a.png", "--term", "dow.ans"},
       kUsageError,
       "nuvik-preview: --png and --term cannot be used together" + hint},
      {{"--term"}, kUsageError, "nuvik-preview: no FILE given" + hint},
      {{"dow.ans"},
       kUsageError,
       "nuvik-preview: standard output is not a terminal: give --png OUT.png or --term" + hint},
      {{"--term", "missing.ans"},
       kFileFailure,
       "nuvik-preview: cannot read missing.ans: No such file or directory\n"},
      // What is wrong with FILE comes first, before what is wrong with the output.
      {{"missing.ans"},
       kFileFailure,
       "nuvik-preview: cannot read missing.ans: No such file or directory\n"},
      {{"--png", "no/such/dir/a.png", "missing.ans"},
       kFileFailure,
       "nuvik-preview: cannot read missing.ans: No such file or directory\n"},
      {{"--png", "-", "folder"},
       kFileFailure,
       "nuvik-preview: cannot read folder: Is a directory\n"},
      {{"--png", "a.png", "folder"},
       kFileFailure,
       "nuvik-preview: cannot read folder: Is a directory\n"},
      {{"--png", "no/such/dir/a.png", "dow.ans"},
       kFileFailure,
       "nuvik-preview: cannot write no/such/dir/a.png: No such file or directory\n"},
      {{"--png", "folder", "dow.rip"},
       kFileFailure,
       "nuvik-preview: cannot write folder: Is a directory\n"},
      {{"--png", "a.png", "huge.ans"},
       kFileFailure,
       "nuvik-preview: cannot read huge.ans: larger than 1024 KiB, too large for a bulletin\n"},
      {{"--png", "a.png", "tall.ans"},
       kFileFailure,
       "nuvik-preview: cannot draw tall.ans: more than 1000 rows\n"},
      {{"--png", "x\x01y/a.png", "dow.ans"},
       kFileFailure,
       "nuvik-preview: cannot write x\\x01y/a.png: No such file or directory\n"},
      // The picture may not go over the bulletin it shows, however the path is spelt.
      {{"--png", "dow.rip", "dow.rip"},
       kFileFailure,
       "nuvik-preview: cannot write dow.rip: names the same file as dow.rip\n"},
      {{"--png", "folder/../dow.ans", "./dow.ans"},
       kFileFailure,
       "nuvik-preview: cannot write folder/../dow.ans: names the same file as ./dow.ans\n"},
      {{"--png", "dow-link.png", "dow.ans"},
       kFileFailure,
       "nuvik-preview: cannot write dow-link.png: names the same file as dow.ans\n"},
  };
  for (const ErrorRow& row : rows) {
    std::string shown;
    for (const std::string& arg : row.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const e2e::RunResult result = run(row.args);
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(result.err, row.error_line);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(fs::exists(dir.path / "a.png"));
  EXPECT_EQ(e2e::read_file(dir.path / "dow.rip"), kSmallRip);
  EXPECT_EQ(e2e::read_file(dir.path / "dow.ans"), kSmallAnsi);
}

TEST_F(PreviewProgram, ShowsTheRowsItKeepsOfATallText) {
  const e2e::RunResult result = run({"--term", "tall.ans"});
  EXPECT_EQ(result.exit_code, kShown);
  EXPECT_EQ(result.err, "nuvik-preview: tall.ans: only the first 1000 rows shown\n");
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), kMaxRows);
}

TEST_F(PreviewProgram, FailsWhenStandardOutputCannotBeWritten) {
  const e2e::RunResult result = e2e::run_detached(
      dir.path, {"-c", e2e::kBinary.string() + " --term dow.ans >/dev/full"}, {}, "/bin/sh");
  EXPECT_EQ(result.exit_code, kFileFailure);
  EXPECT_EQ(result.err, "nuvik-preview: cannot write to standard output\n");
}

// The files in the test's directory whose names start with `prefix`.
std::vector<std::string> names_starting(const fs::path& directory, std::string_view prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

// A picture is replaced only once the new one is whole: a write cut short by the file size limit
// (the RIPscrip picture is larger than 512 bytes) leaves the old one and no temporary file, and
// a link to a picture stays a link to the new one.
TEST_F(PreviewProgram, ReplacesAPictureOnlyWhenTheNewOneIsWhole) {
  constexpr std::string_view kOld = "an older picture";
  e2e::write_file(dir.path / "old.png", kOld);
  const e2e::RunResult cut = e2e::run_detached(
      dir.path,
      {"-c", "ulimit -f 1; trap '' XFSZ; exec " + e2e::kBinary.string() + " --png old.png dow.rip"},
      {}, "/bin/sh");
  EXPECT_EQ(cut.exit_code, kFileFailure);
  EXPECT_EQ(cut.err, "nuvik-preview: cannot write old.png: File too large\n");
  EXPECT_EQ(e2e::read_file(dir.path / "old.png"), kOld);
  EXPECT_EQ(names_starting(dir.path, "."), std::vector<std::string>{});

  fs::create_symlink("old.png", dir.path / "link.png");
  const e2e::RunResult through_link = run({"--png", "link.png", "dow.rip"});
  EXPECT_EQ(through_link.exit_code, kShown) << through_link.err;
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.png"));
  nuvik::preview::RgbPicture drawn;
  std::string error;
  EXPECT_TRUE(nuvik::preview::read_png((dir.path / "old.png").string(), drawn, error)) << error;
  EXPECT_EQ(names_starting(dir.path, "."), std::vector<std::string>{});
}

// A FIFO or a device is written as it is, and a failed write leaves it where it was.
TEST_F(PreviewProgram, WritesAFifoOrADeviceInPlaceAndKeepsIt) {
  const fs::path fifo = dir.path / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open both ways, so the program's open does not wait for a reader and the picture stays
  // in the pipe for the test to read.
  const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const e2e::RunResult piped = run({"--png", "pipe.png", "dow.rip"});
  EXPECT_EQ(piped.exit_code, kShown) << piped.err;
  std::string bytes(65536, '\0');
  const ssize_t got = ::read(held, bytes.data(), bytes.size());
  ::close(held);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  nuvik::preview::RgbPicture drawn;
  std::string error;
  EXPECT_TRUE(nuvik::preview::decode_png(bytes, drawn, error)) << error;
  EXPECT_EQ(drawn.width, 640);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A device that is always full, made here: the only device a test may write to and fail on.
  const fs::path full = dir.path / "full.png";
  if (::geteuid() != 0 || ::mknod(full.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
  const int probe = ::open(full.c_str(), O_WRONLY | O_CLOEXEC);
  if (probe < 0) GTEST_SKIP() << "device nodes cannot be opened in " << dir.path;
  ::close(probe);
  const e2e::RunResult failed = run({"--png", "full.png", "dow.rip"});
  EXPECT_EQ(failed.exit_code, kFileFailure);
  EXPECT_EQ(failed.err, "nuvik-preview: cannot write full.png: No space left on device\n");
  EXPECT_TRUE(fs::is_character_file(full));
}

// A name that leads to the file standard output is open on is written through that descriptor:
// the picture is read back through a descriptor the test opened on the file beforehand, which a
// file renamed over the name would leave empty.
TEST_F(PreviewProgram, WritesThroughTheStandardOutputItIsGiven) {
  for (const std::string name : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    const fs::path out = dir.path / "out.png";
    const int held = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    const e2e::RunResult result = e2e::run_detached(
        dir.path, {"-c", "exec " + e2e::kBinary.string() + " --png " + name + " dow.rip >out.png"},
        {}, "/bin/sh");
    EXPECT_EQ(result.exit_code, kShown) << result.err;
    std::string bytes(65536, '\0');
    const ssize_t got = ::pread(held, bytes.data(), bytes.size(), 0);
    ::close(held);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_TRUE(bytes.starts_with("\x89PNG\r\n\x1a\n"));
    nuvik::preview::RgbPicture drawn;
    std::string error;
    EXPECT_TRUE(nuvik::preview::decode_png(bytes, drawn, error)) << error;
    EXPECT_EQ(names_starting(dir.path, "."), std::vector<std::string>{});
  }
}

// "--png -" is standard output: the picture goes there and no file named "-" is made; to a
// terminal, where its bytes would be control sequences, it is refused once FILE has been read.
TEST_F(PreviewProgram, WritesThePictureToStandardOutputForADash) {
  for (const char* file : {"dow.rip", "dow.ans"}) {
    SCOPED_TRACE(file);
    const e2e::RunResult result = run({"--png", "-", file});
    EXPECT_EQ(result.exit_code, kShown) << result.err;
    EXPECT_EQ(result.err, "");
    const e2e::RunResult to_file = run({"--png", "same.png", file});
    ASSERT_EQ(to_file.exit_code, kShown) << to_file.err;
    EXPECT_TRUE(result.out.starts_with("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(result.out == e2e::read_file(dir.path / "same.png"));
  }
  EXPECT_FALSE(fs::exists(dir.path / "-"));
  const auto refused = preview_test::run_with_terminal_output(
      {"--png", "-", (dir.path / "dow.rip").string()}, 80, 24);
  EXPECT_EQ(refused.exit_code, kUsageError);
  EXPECT_EQ(refused.err,
            "nuvik-preview: standard output is a terminal: a PNG picture is not written to it (see "
            "nuvik-preview --help)\n");
  EXPECT_EQ(refused.raw, "");
  const auto missing =
      preview_test::run_with_terminal_output({"--png", "-", "missing.rip"}, 80, 24);
  EXPECT_EQ(missing.exit_code, kFileFailure);
  EXPECT_EQ(missing.err, "nuvik-preview: cannot read missing.rip: No such file or directory\n");
}

// A RIP screen in a stroked font with an icon finds the terminal's files where the options, the
// environment or the folders beside it say, names in any case; what it does not find is said
// on standard error, a line a file, and the picture is drawn all the same.
TEST_F(PreviewProgram, FindsTheTerminalsFontsAndIcons) {
  const fs::path board = dir.path / "board";
  fs::create_directories(board);
  e2e::write_file(board / "MENU.RIP", "!|*|c0F|Y01000400|@0A0AA|1I646400010EXIT" CRLF);
  const std::string menu = (board / "MENU.RIP").string();
  const e2e::RunResult alone = run({"--png", "alone.png", menu});
  EXPECT_EQ(alone.exit_code, kShown);
  EXPECT_EQ(alone.err,
            "nuvik-preview: stroked font TRIP.CHR not found (no --fonts, $NUVIK_RIP_FONTS or "
            "FONTS folder): drawn in the 8x8 font\n"
            "nuvik-preview: icon EXIT.ICN not found (no --icons, $NUVIK_RIP_ICONS or ICONS "
            "folder): drawn as missing\n"
            "nuvik-preview: stroked font LITT.CHR not found (no --fonts, $NUVIK_RIP_FONTS or "
            "FONTS folder): drawn in the 8x8 font\n");

  fs::create_directories(board / "Fonts");
  fs::create_directories(board / "icons");
  e2e::write_file(board / "Fonts" / "trip.chr", preview_test::test_font());
  e2e::write_file(board / "icons" / "Exit.icn", preview_test::icn_file(2, {{9, 9}}));
  const e2e::RunResult beside = run({"--png", "beside.png", menu});
  EXPECT_EQ(beside.exit_code, kShown);
  EXPECT_EQ(beside.err, "");
  nuvik::preview::RgbPicture alone_picture, beside_picture;
  std::string error;
  ASSERT_TRUE(nuvik::preview::read_png((dir.path / "alone.png").string(), alone_picture, error));
  ASSERT_TRUE(nuvik::preview::read_png((dir.path / "beside.png").string(), beside_picture, error));
  EXPECT_FALSE(alone_picture.rgb == beside_picture.rgb);

  // The option wins over the folder beside, and the environment comes between.
  fs::create_directories(dir.path / "empty");
  const e2e::RunResult told = run({"--fonts", "empty", "--png", "told.png", menu});
  EXPECT_EQ(told.err,
            "nuvik-preview: stroked font TRIP.CHR not found in empty: drawn in the 8x8 font\n");
  const e2e::RunResult from_environment =
      e2e::run_detached(dir.path, {"--png", "env.png", menu}, {{"NUVIK_RIP_FONTS", "empty"}});
  EXPECT_EQ(from_environment.err, told.err);
  const e2e::RunResult option_first =
      e2e::run_detached(dir.path, {"--fonts", (board / "Fonts").string(), "--png", "env.png", menu},
                        {{"NUVIK_RIP_FONTS", "empty"}});
  EXPECT_EQ(option_first.err, "");
}

// A RIPscrip screen on the terminal fits the rows LINES gives as well as the columns.
TEST_F(PreviewProgram, FitsARipScreenToTheTerminalsRows) {
  const e2e::RunResult tall = e2e::run_detached(dir.path, {"--term", "dow.rip"}, {{"LINES", ""}});
  EXPECT_EQ(std::count(tall.out.begin(), tall.out.end(), '\n'), 30);  // 80 columns at 4:3
  const e2e::RunResult fitted =
      e2e::run_detached(dir.path, {"--term", "dow.rip"}, {{"LINES", "11"}});
  EXPECT_EQ(fitted.exit_code, kShown) << fitted.err;
  EXPECT_EQ(std::count(fitted.out.begin(), fitted.out.end(), '\n'), 10);
}

TEST_F(PreviewProgram, HelpAndVersionStandWithOtherArguments) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"--frob", "--help"},
                                               {"--png", "a.png", "--help", "x"}}) {
    const e2e::RunResult result = run(args);
    EXPECT_EQ(result.exit_code, kShown);
    EXPECT_TRUE(result.out.starts_with("Usage: nuvik-preview [--png OUT.png | --term]"));
    EXPECT_EQ(result.err, "");
  }
  const e2e::RunResult version = run({"--term", "--version"});
  EXPECT_EQ(version.exit_code, kShown);
  EXPECT_EQ(version.out,
            "nuvik-preview 2.00\nCopyright 2026 nuvik maintainers. MIT License: free to use, "
            "change and share, with no warranty.\n");
}

TEST_F(PreviewProgram, DrawsAnAnsiBulletinAsTheRunsPicture) {
  const auto runs = preview_test::runs_with_pictures();
  ASSERT_FALSE(runs.empty());
  const e2e::RunResult result = run({"--png", "out.png", runs.front().ansi.string()});
  ASSERT_EQ(result.exit_code, kShown) << result.err;
  EXPECT_EQ(result.err, "");
  nuvik::preview::RgbPicture drawn, want;
  std::string error;
  ASSERT_TRUE(nuvik::preview::read_png((dir.path / "out.png").string(), drawn, error)) << error;
  ASSERT_TRUE(nuvik::preview::read_png(runs.front().ansi_picture.string(), want, error));
  EXPECT_EQ(drawn.width, want.width);
  EXPECT_EQ(drawn.height, want.height);
  EXPECT_TRUE(drawn.rgb == want.rgb);
}

// Whatever the renderer draws, a RIPscrip file gives a picture of its 640x350 screen.
TEST_F(PreviewProgram, DrawsARipBulletinAsItsScreen) {
  const e2e::RunResult result = run({"--png", "rip.png", "--verbose", "dow.rip"});
  ASSERT_EQ(result.exit_code, kShown) << result.err;
  nuvik::preview::RgbPicture drawn;
  std::string error;
  ASSERT_TRUE(nuvik::preview::read_png((dir.path / "rip.png").string(), drawn, error)) << error;
  EXPECT_EQ(drawn.width, 640);
  EXPECT_EQ(drawn.height, 350);
  EXPECT_TRUE(
      result.err.starts_with("nuvik-preview: dow.rip: RIPscrip bulletin\n"
                             "nuvik-preview: RIPscrip commands not drawn:"));
}

// A file that asks for more drawing than a picture may take says so, with --verbose or without,
// and still gives one.
TEST_F(PreviewProgram, SaysWhenTheDrawingStoppedEarly) {
  std::string bars = "!";
  // One full-screen bar for each screen's worth of work the picture may take, and a few more.
  const std::uint64_t screens =
      nuvik::preview::kRipMaxWork / (nuvik::preview::kRipWidth * nuvik::preview::kRipHeight);
  for (std::uint64_t k = 0; k < screens + 10; ++k) bars += "|B0000HR9P";
  e2e::write_file(dir.path / "bars.rip", bars + CRLF);
  const e2e::RunResult result = run({"--png", "bars.png", "--verbose", "bars.rip"});
  EXPECT_EQ(result.exit_code, kShown);
  EXPECT_EQ(result.err,
            "nuvik-preview: bars.rip: RIPscrip bulletin\n"
            "nuvik-preview: RIPscrip commands not drawn: none\n"
            "nuvik-preview: RIPscrip drawing stopped: too much work\n");
  EXPECT_TRUE(fs::exists(dir.path / "bars.png"));
  const e2e::RunResult quiet = run({"--png", "bars.png", "bars.rip"});
  EXPECT_EQ(quiet.exit_code, kShown);
  EXPECT_EQ(quiet.err, "nuvik-preview: RIPscrip drawing stopped: too much work\n");
}

TEST_F(PreviewProgram, NamesTheFormFromTheContent) {
  // An ANSI text in a file named like a RIPscrip one, and the other way round.
  e2e::write_file(dir.path / "text.rip", kSmallAnsi);
  e2e::write_file(dir.path / "scene.ans", kSmallRip);
  e2e::write_file(dir.path / "plain.ans", "Day of Week Usage" CRLF);
  const std::pair<const char*, const char*> rows[] = {
      {"text.rip", "nuvik-preview: text.rip: ANSI bulletin\n"},
      {"scene.ans", "nuvik-preview: scene.ans: RIPscrip bulletin\n"},
      {"plain.ans", "nuvik-preview: plain.ans: plain bulletin\n"},
  };
  for (const auto& [file, line] : rows) {
    SCOPED_TRACE(file);
    const e2e::RunResult result = run({"--png", "out.png", "--verbose", file});
    EXPECT_EQ(result.exit_code, kShown);
    EXPECT_TRUE(result.err.starts_with(line)) << result.err;
  }
}

TEST_F(PreviewProgram, ShowsTextOnTheTerminal) {
  const e2e::RunResult result = run({"--term", "dow.ans"});
  ASSERT_EQ(result.exit_code, kShown) << result.err;
  const auto shown = preview_test::show_on_terminal(result.out, 80, 5);
  const std::u32string title = U"Day of Week";
  for (std::size_t k = 0; k < title.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& cell = shown.at(static_cast<int>(k), 0);
    EXPECT_EQ(cell.code_point, title[k]);
    EXPECT_EQ(cell.foreground, 11);
    EXPECT_EQ(cell.background, 4);
  }
  EXPECT_EQ(shown.at(0, 1).code_point, 0x250Cu);
  EXPECT_EQ(shown.at(1, 1).code_point, 0x2500u);
  EXPECT_EQ(shown.at(2, 1).code_point, 0x2510u);
  EXPECT_EQ(shown.at(0, 1).foreground, 7);
  EXPECT_TRUE(shown.pen_reset);
}

// Without --png or --term the bulletin goes to the terminal when standard output is one; a
// RIPscrip picture is fitted to that terminal's width.
TEST_F(PreviewProgram, ShowsOnTheTerminalItRunsIn) {
  const auto text =
      preview_test::run_with_terminal_output({(dir.path / "dow.ans").string()}, 80, 10);
  ASSERT_EQ(text.exit_code, kShown) << text.err;
  const auto shown_text = preview_test::show_on_terminal(text.raw, 80, 10);
  EXPECT_EQ(shown_text.at(0, 0).code_point, U'D');
  EXPECT_EQ(shown_text.at(0, 0).foreground, 11);

  const auto picture =
      preview_test::run_with_terminal_output({(dir.path / "dow.rip").string()}, 100, 50);
  ASSERT_EQ(picture.exit_code, kShown) << picture.err;
  const auto shown = preview_test::show_on_terminal(picture.raw, 101, 50);
  EXPECT_EQ(shown.at(0, 0).code_point, 0x2580u);
  EXPECT_EQ(shown.at(99, 0).code_point, 0x2580u);
  EXPECT_EQ(shown.at(100, 0).code_point, 0u);
  EXPECT_EQ(shown.at(0, 37).code_point, 0x2580u);  // 100 wide at 4:3: 75 pixels, in 38 whole rows
  EXPECT_EQ(shown.at(0, 38).code_point, 0u);
  EXPECT_EQ(shown.at(0, 0).foreground, preview_test::kRgbColor);
  EXPECT_TRUE(shown.pen_reset);

  // A terminal lower than the picture would be: fitted to its rows, less the prompt's line.
  const auto low =
      preview_test::run_with_terminal_output({(dir.path / "dow.rip").string()}, 100, 20);
  ASSERT_EQ(low.exit_code, kShown) << low.err;
  const auto shown_low = preview_test::show_on_terminal(low.raw, 101, 20);
  EXPECT_EQ(shown_low.at(0, 18).code_point, 0x2580u);
  EXPECT_EQ(shown_low.at(0, 19).code_point, 0u);
}

}  // namespace
