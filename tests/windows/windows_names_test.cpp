// The Windows side's names and errors: code page 437 bytes to the names the system is given and
// back, the system's error codes as error numbers, and file names as Windows compares them (case
// ignored, trailing blanks and dots dropped), met through the platform's own calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/path_parts.h"
#include "platform/shared_file.h"
#include "platform/windows_support.h"

namespace {

namespace fs = std::filesystem;
namespace windows = nuvik::platform::windows;

TEST(WindowsNames, Cp437BytesBecomeTheirGlyphs) {
  struct Row {
    std::string bytes;
    std::wstring wide;
  };
  const Row rows[] = {
      {"C:\\BBS\\DOW.ANS", L"C:\\BBS\\DOW.ANS"},
      {"bull/dow.rip", L"bull/dow.rip"},
      {"\x84"
       "BER.LOG",
       L"\u00e4BER.LOG"},  // a-umlaut, as DOS writes it
      {"\x9c"
       "1.TXT",
       L"\u00a31.TXT"},     // pound sign
      {"\xe1", L"\u00df"},  // sharp s
      {"\xff", L"\u00a0"},  // the no-break space
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    std::wstring wide;
    ASSERT_TRUE(windows::wide_from_cp437(row.bytes, wide));
    EXPECT_EQ(wide, row.wide);
    EXPECT_EQ(windows::cp437_from_wide(wide), row.bytes);
  }
  std::wstring wide;
  EXPECT_FALSE(windows::wide_from_cp437(std::string("a\0b", 3), wide));
  // What code page 437 cannot spell becomes '?', which no file name holds.
  EXPECT_EQ(windows::cp437_from_wide(L"\u4e2d.TXT"), "?.TXT");
  EXPECT_EQ(windows::utf8_from_wide(L"\u00e4\u4e2d"), "\xc3\xa4\xe4\xb8\xad");
  EXPECT_EQ(windows::wide_from_utf8("\xc3\xa4\xe4\xb8\xad"), L"\u00e4\u4e2d");
}

// A path splits at either separator: the web page names the log by its name alone, and the check
// looks for a bulletin's directory.
TEST(WindowsNames, PathsSplitAtEitherSeparator) {
  struct Row {
    std::string_view path, directory, name;
  };
  const Row rows[] = {
      {"C:\\BBS\\CALLERS.LOG", "C:\\BBS", "CALLERS.LOG"},
      {"C:\\BBS/BULL\\DOW.ANS", "C:\\BBS/BULL", "DOW.ANS"},
      {"bull/dow.rip", "bull", "dow.rip"},
      {"\\DOW.ASC", "\\", "DOW.ASC"},
      {"DOW.RIP", ".", "DOW.RIP"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path));
    EXPECT_EQ(nuvik::platform::directory_of(row.path), row.directory);
    EXPECT_EQ(nuvik::platform::name_of(row.path), row.name);
  }
}

TEST(WindowsNames, ErrorCodesBecomeErrorNumbers) {
  EXPECT_EQ(windows::error_from_windows(ERROR_FILE_NOT_FOUND), ENOENT);
  EXPECT_EQ(windows::error_from_windows(ERROR_PATH_NOT_FOUND), ENOENT);
  EXPECT_EQ(windows::error_from_windows(ERROR_ACCESS_DENIED), EACCES);
  EXPECT_EQ(windows::error_from_windows(ERROR_DISK_FULL), ENOSPC);
  EXPECT_EQ(windows::error_from_windows(ERROR_SHARING_VIOLATION), EBUSY);
  // One with no error number keeps the system's own words.
  const int other = windows::error_from_windows(ERROR_NOT_SAME_DEVICE);
  EXPECT_EQ(other, windows::kWindowsErrorBase + ERROR_NOT_SAME_DEVICE);
  EXPECT_FALSE(nuvik::platform::error_text(other).empty());
  EXPECT_NE(nuvik::platform::error_text(other).back(), '\n');
}

// "dow.ans", "DOW.ANS" and "DOW.ANS. " are one file on Windows: the run's opens and identities
// say so, and --check's probe spells a missing file's name as the system compares it.
TEST(WindowsNames, CaseAndTrailingBlanksAndDotsNameOneFile) {
  const fs::path dir = fs::path(::testing::TempDir()) / "windows-names";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string base = dir.string() + "\\";
  std::ofstream(base + "DOW.ANS") << "old";
  nuvik::platform::FileIdentity upper;
  ASSERT_TRUE(nuvik::platform::identify_path(base + "DOW.ANS", upper));
  for (const char* name : {"dow.ans", "Dow.Ans", "DOW.ANS ", "DOW.ANS.", "DOW.ANS. "}) {
    SCOPED_TRACE(name);
    nuvik::platform::FileIdentity other;
    ASSERT_TRUE(nuvik::platform::identify_path(base + name, other));
    EXPECT_TRUE(nuvik::platform::same_regular_file(upper, other));
  }
  // Held by one open, the same file under another spelling is held too.
  nuvik::platform::FileHandle first;
  nuvik::platform::FileHandle second;
  ASSERT_TRUE(nuvik::platform::open_exclusive_bulletin(base + "dow.ans", first));
  EXPECT_FALSE(nuvik::platform::open_exclusive_bulletin(base + "DOW.ANS ", second));
  EXPECT_TRUE(second.held_elsewhere);
  EXPECT_TRUE(nuvik::platform::close_file(first));

  const nuvik::platform::BulletinProbe missing =
      nuvik::platform::probe_bulletin(base + "new.rip. ");
  EXPECT_FALSE(missing.exists);
  EXPECT_TRUE(missing.directory_exists);
  EXPECT_TRUE(missing.directory_writable);
  EXPECT_TRUE(missing.made_at.ends_with("/NEW.RIP")) << missing.made_at;
  fs::remove_all(dir);
}

}  // namespace
