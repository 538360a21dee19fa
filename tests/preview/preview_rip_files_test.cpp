// The RIP terminal's files as the preview finds them on disk: which folder, names matched
// without regard to case, only names inside the folder, and what could not be read, once each.
#include "preview/preview_rip_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "preview/rip_files_support.h"

namespace {

namespace fs = std::filesystem;
using nuvik::preview::FolderRipFiles;
using nuvik::preview::RipFileMiss;

TEST(PreviewRipFiles, FindsTheFolder) {
  e2e::TempDir dir{"rip-folders"};
  fs::create_directories(dir.path / "board" / "fonts");
  e2e::write_file(dir.path / "board" / "ICONS", "a file, not a folder");
  const std::string rip = (dir.path / "board" / "MENU.RIP").string();
  const std::string beside = (dir.path / "board" / "fonts").string();
  struct Row {
    const char* what;
    std::string option;
    const char* environment;
    std::string_view folder_name;
    std::string found;
  };
  const Row rows[] = {
      {"the option first", "/opt/fonts", "/env/fonts", "FONTS", "/opt/fonts"},
      {"then the environment", "", "/env/fonts", "FONTS", "/env/fonts"},
      {"an empty variable is none", "", "", "FONTS", beside},
      {"the folder beside, in any case", "", nullptr, "FONTS", beside},
      {"a file of that name is no folder", "", nullptr, "ICONS", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(nuvik::preview::rip_folder(row.option, row.environment, rip, row.folder_name),
              row.found);
  }
  // A file named without a folder looks in the current one.
  EXPECT_EQ(nuvik::preview::rip_folder("", nullptr, "MENU.RIP", "NO-SUCH-FOLDER"), "");
}

TEST(PreviewRipFiles, ReadsWhatItFindsAndRemembersTheRest) {
  e2e::TempDir dir{"rip-files"};
  const fs::path fonts = dir.path / "fonts", icons = dir.path / "icons";
  fs::create_directories(fonts / "SANS.CHR");
  fs::create_directories(icons);
  e2e::write_file(fonts / "trip.chr", preview_test::test_font());
  e2e::write_file(fonts / "LITT.CHR", "not a font");
  e2e::write_file(icons / "Exit.Icn", preview_test::icn_file(2, {{1, 2}}));
  e2e::write_file(dir.path / "OUTSIDE.ICN", preview_test::icn_file(2, {{1, 2}}));
  FolderRipFiles files(fonts.string(), icons.string());
  ASSERT_NE(files.stroke_font(1), nullptr);  // TRIP.CHR as trip.chr
  EXPECT_EQ(files.stroke_font(1)->width['A'], 12);
  EXPECT_EQ(files.stroke_font(2), nullptr);
  EXPECT_EQ(files.stroke_font(3), nullptr);
  EXPECT_EQ(files.stroke_font(4), nullptr);
  EXPECT_EQ(files.stroke_font(4), nullptr);  // asked again: said once
  EXPECT_EQ(files.stroke_font(0), nullptr);  // the 8x8 font is no file
  ASSERT_NE(files.icon("EXIT.ICN"), nullptr);
  EXPECT_EQ(files.icon("EXIT.ICN")->width, 2);
  // A name from the RIP file never leads out of the folder.
  EXPECT_EQ(files.icon("../OUTSIDE.ICN"), nullptr);
  EXPECT_EQ(files.icon("NOPE.ICN"), nullptr);
  const std::vector<RipFileMiss> expected = {
      {true, "LITT.CHR", fonts.string(), "not a stroked font file"},
      {true, "SANS.CHR", fonts.string(), "not a file"},
      {true, "GOTH.CHR", fonts.string(), ""},
      {false, "../OUTSIDE.ICN", icons.string(), ""},
      {false, "NOPE.ICN", icons.string(), ""},
  };
  EXPECT_EQ(files.misses(), expected);
  // Without folders nothing is found, and that is said too.
  FolderRipFiles none("", "");
  EXPECT_EQ(none.stroke_font(1), nullptr);
  EXPECT_EQ(none.icon("EXIT.ICN"), nullptr);
  EXPECT_EQ(none.misses(),
            (std::vector<RipFileMiss>{{true, "TRIP.CHR", "", ""}, {false, "EXIT.ICN", "", ""}}));
}

}  // namespace
