/*
 * Turns a case folder into a run of the program and a verdict on it. expect_run_matches starts
 * from run_case, which copies input/ to a scratch folder, takes the arguments through
 * parse_argument_list, runs the program and loads the results into a CaseRun. The comparison then
 * works on that CaseRun alone, since the scratch folder is gone once run_case returns. Case files
 * that cannot be read or parsed throw, while a wrong result is a test failure.
 */
#include "e2e/case_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "e2e/rip_structure.h"

namespace e2e {

std::vector<fs::path> case_folders(const fs::path& root) {
  std::vector<fs::path> folders;
  if (!fs::is_directory(root)) return folders;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (fs::is_directory(entry.path() / "input") && fs::is_directory(entry.path() / "expected")) {
      folders.push_back(entry.path());
    }
  }
  // Directory iteration comes in no set order; sorting keeps the order of the tests the same from
  // run to run.
  std::sort(folders.begin(), folders.end());
  return folders;
}

// Folders that differ only in punctuation get the same name: "a-b" and "a.b" both give "a_b", and
// GoogleTest refuses two equal names in a suite.
std::string test_name_of(const fs::path& case_folder) {
  std::string name = case_folder.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::vector<std::string> parse_argument_list(std::string_view json) {
  std::vector<std::string> strings;
  std::size_t at = 0;
  auto skip_blanks = [&] {
    while (at < json.size() && std::isspace(static_cast<unsigned char>(json[at]))) ++at;
  };
  auto expect = [&](char c) {
    skip_blanks();
    if (at >= json.size() || json[at] != c) {
      throw std::runtime_error("argv.json: expected '" + std::string(1, c) + "' at " +
                               std::to_string(at));
    }
    ++at;
  };
  expect('[');
  skip_blanks();
  if (at < json.size() && json[at] == ']') {
    ++at;
  } else {
    // A string must follow the opening bracket and every comma, so ["a",] throws at the bracket
    // after the comma.
    while (true) {
      expect('"');
      std::string value;
      while (at < json.size() && json[at] != '"') {
        if (json[at] == '\\') {
          // A backslash as the last byte ends the loop here, and the missing closing quote then
          // throws below.
          if (++at >= json.size()) break;
          const char escaped = json[at];
          if (escaped == 'u' || (escaped != '"' && escaped != '\\' && escaped != '/')) {
            throw std::runtime_error("argv.json: escape not handled at " + std::to_string(at));
          }
          value += escaped;
        } else {
          value += json[at];
        }
        ++at;
      }
      expect('"');
      strings.push_back(value);
      skip_blanks();
      if (at < json.size() && json[at] == ',') {
        ++at;
        continue;
      }
      expect(']');
      break;
    }
  }
  skip_blanks();
  if (at != json.size()) throw std::runtime_error("argv.json: text after the list");
  return strings;
}

CaseRun run_case(const fs::path& case_folder, const std::map<std::string, std::string>& env,
                 const fs::path& binary) {
  const fs::path input = case_folder / "input";
  const fs::path expected = case_folder / "expected";
  TempDir work(case_folder.filename().string());
  copy_tree(input, work.path);
  std::vector<std::string> args;
  if (fs::exists(input / "argv.json")) args = parse_argument_list(read_file(input / "argv.json"));

  CaseRun run;
  run.exit_code = run_detached(work.path, args, env, binary).exit_code;
  // stoi stops at the first character that is no digit, so a 1 followed by a line end reads as 1;
  // an empty file throws.
  run.expected_exit = std::stoi(read_file(expected / "exit-code"));
  for (const auto& entry : fs::recursive_directory_iterator(expected)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), expected);
    if (relative == "exit-code") continue;
    ExpectedFile file;
    file.path = relative.generic_string();
    file.expected = read_file(entry.path());
    // A file the run did not leave keeps got empty; written tells that apart from a file that is
    // empty.
    file.written = fs::is_regular_file(work.path / relative);
    if (file.written) file.got = read_file(work.path / relative);
    run.files.push_back(std::move(file));
  }
  std::sort(run.files.begin(), run.files.end(),
            [](const ExpectedFile& a, const ExpectedFile& b) { return a.path < b.path; });
  return run;
}

bool is_rip_file(std::string_view path) {
  // Shorter names are turned away first, because size() - 4 would wrap around below zero.
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".rip";
}

void expect_run_matches(const fs::path& case_folder, const std::map<std::string, std::string>& env,
                        const fs::path& binary) {
  const CaseRun run = run_case(case_folder, env, binary);
  EXPECT_EQ(run.exit_code, run.expected_exit) << "exit code";
  EXPECT_FALSE(run.files.empty()) << "expected/ names no file";
  for (const ExpectedFile& file : run.files) {
    SCOPED_TRACE(file.path);
    if (!file.written) {
      ADD_FAILURE() << "the run wrote no " << file.path;
      // Without a written file there is nothing to compare; the other files are still checked.
      continue;
    }
    EXPECT_EQ(byte_diff(file.expected, file.got), "");
    // A file the run must leave as it found it (an old bulletin kept after a failure) is
    // whatever the case put there, not a bulletin of this program.
    const fs::path before = case_folder / "input" / file.path;
    const bool kept = fs::is_regular_file(before) && read_file(before) == file.expected;
    if (is_rip_file(file.path) && !kept) {
      EXPECT_EQ(rip_structure_problem(file.expected), "") << "in the expected file";
      EXPECT_EQ(rip_structure_problem(file.got), "") << "in the written file";
    }
  }
}

}  // namespace e2e
