// Whole runs of the program from case folders (input/ and expected/, as the golden and the
// conformance cases keep them): the run in a scratch copy of input/, and what came out.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"

namespace e2e {

// The case folders under `root` that hold an input/ and an expected/ folder, sorted by name.
std::vector<fs::path> case_folders(const fs::path& root);

// A case name as a test name: letters and digits kept, everything else "_".
std::string test_name_of(const fs::path& case_folder);

// The strings of a JSON array of strings, such as ["my.cfg", "NUVIK.CFG"]. Throws on anything
// else, so a case folder cannot be misread in silence.
std::vector<std::string> parse_argument_list(std::string_view json);

struct ExpectedFile {
  std::string path;  // relative to expected/, "/" separated
  std::string expected;
  std::string got;
  bool written = false;  // the run left a file at that path
};

struct CaseRun {
  int expected_exit = -1;
  int exit_code = -1;
  std::vector<ExpectedFile> files;  // every file under expected/ but exit-code
};

// Copies input/ into a fresh temp folder, runs the program there with the arguments of
// input/argv.json (none when it is missing) and reads back each file that expected/ names.
// `env` and `binary` as for run_detached.
CaseRun run_case(const fs::path& case_folder, const std::map<std::string, std::string>& env = {},
                 const fs::path& binary = kBinary);

// True for a RIP bulletin's file name (".rip" in any case).
bool is_rip_file(std::string_view path);

// The whole check of one case, as test expectations: the exit code, every expected file byte
// for byte (a hex diff on a mismatch), and the RIP structure of the expected and written RIP
// bulletins.
void expect_run_matches(const fs::path& case_folder,
                        const std::map<std::string, std::string>& env = {},
                        const fs::path& binary = kBinary);

}  // namespace e2e
