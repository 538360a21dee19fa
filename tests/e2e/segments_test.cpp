// Whole runs with the log cut into segments that threads scan: the fault-seam build takes the
// segment size from NUVIK_SEGMENT_BYTES, so that small logs are cut at nearly every caller line
// that may take a cut. Every conformance and golden run must write the same bytes as without
// segments, and the screen must end the same.
#include <gtest/gtest.h>

#include "e2e/case_runs.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

const std::map<std::string, std::string> kSmallSegments = {{"NUVIK_SEGMENT_BYTES", "61"}};

std::vector<fs::path> all_cases() {
  std::vector<fs::path> cases = case_folders(kSourceDir / "tests" / "conformance");
  for (const fs::path& golden : case_folders(kSourceDir / "tests" / "golden")) {
    cases.push_back(golden);
  }
  return cases;
}

class Segments : public testing::TestWithParam<fs::path> {};

TEST_P(Segments, WriteTheExpectedBulletins) {
  expect_run_matches(GetParam(), kSmallSegments, kFaultsBinary);
}

INSTANTIATE_TEST_SUITE_P(Cases, Segments, testing::ValuesIn(all_cases()),
                         [](const auto& info) { return test_name_of(info.param); });

// The console shows the caller numbers as segments come in; at the end it is the screen of the
// serial scan, cell for cell.
TEST(Segments, EndWithTheSerialScreen) {
  for (const char* name : {"case0000", "case0005", "case0042", "hand-distinct"}) {
    SCOPED_TRACE(name);
    const fs::path input = kSourceDir / "tests" / "conformance" / name / "input";
    TempDir serial_dir("serial");
    copy_tree(input, serial_dir.path);
    const TerminalRun serial = run_in_terminal(serial_dir.path);
    TempDir segmented_dir("segmented");
    copy_tree(input, segmented_dir.path);
    TerminalOptions options;
    options.binary = kFaultsBinary;
    options.env = kSmallSegments;
    const TerminalRun segmented = run_in_terminal(segmented_dir.path, options);
    EXPECT_EQ(segmented.exit_code, serial.exit_code);
    for (int row = 1; row <= kModelRows; ++row) {
      EXPECT_EQ(segmented.row_text(row), serial.row_text(row)) << "row " << row;
      for (int column = 1; column <= kModelColumns; ++column) {
        // A blank shows no foreground: its pen is whatever the terminal had when it was painted.
        if (serial.cell(column, row).glyph == ' ') continue;
        EXPECT_EQ(segmented.cell(column, row).foreground, serial.cell(column, row).foreground)
            << "row " << row << ", column " << column;
      }
    }
    EXPECT_EQ(segmented.cursor_row, serial.cursor_row);
    EXPECT_EQ(segmented.cursor_column, serial.cursor_column);
    EXPECT_EQ(segmented.bells, serial.bells);
  }
}

}  // namespace
}  // namespace e2e
