// The RIP structure check must catch the faults it is there for; a checker that passes
// everything would make the golden and conformance checks of it worthless.
#include "e2e/rip_structure.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/e2e_support.h"

namespace {

// Changes the first match only and throws when there is none, so a row whose text has gone from
// the golden file stops the test instead of checking an unbroken file.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + std::string(from));
  return text.replace(at, from.size(), to);
}

TEST(RipStructure, PassesAWellFormedFileAndCatchesBrokenOnes) {
  const std::string good =
      e2e::read_file(e2e::kSourceDir / "tests/golden/default-colors/expected/DOW.RIP");
  struct Row {
    const char* what;
    std::string file;
    std::string_view problem;  // a part of the report; empty for a good file
  };
  // Each fault row makes one replacement in the good file, so the report can be tied to that
  // fault. The second row puts a pipe, a bang and a lone backslash outside the scene, where they
  // must not be reported. The escaped row is the good twin of the pipe, bang and backslash rows
  // after it.
  const Row rows[] = {
      {"as written", good, ""},
      {"header and footer lines", "Hello |1K|!\r\n" + good + "Bye! \\\r\n", ""},
      {"escaped data", replaced(good, "Example Board", "Ex\\|am\\!ple\\\\ Board"), ""},
      {"a pipe in the name", replaced(good, "Example Board", "Exa|mple Board"), "scene line 5"},
      {"a bang in the name", replaced(good, "Example Board", "Exa!mple Board"), "unescaped"},
      {"a lone backslash", replaced(good, "Example Board", "Exa\\mple Board"), "lone backslash"},
      {"a color of three digits", replaced(good, "|c0F\r\n", "|c0F0\r\n"), "wrong width"},
      {"a negative color", replaced(good, "|S0100|", "|S01FFFF|"), "wrong width"},
      {"lower-case digits", replaced(good, "|c0F\r\n", "|c0f\r\n"), "not base 36"},
      {"an unknown command", replaced(good, "|W00|", "|Q00|"), "unknown command"},
      {"a bare LF", replaced(good, "|c0F\r\n", "|c0F\n"), "CR or LF"},
      {"a line without its bang", replaced(good, "\r\n!|L1E4O", "\r\n|L1E4O"), "does not start"},
      {"an extra line", replaced(good, "!|c0C|", "!|c0C|@1Y5CSunday\r\n!|c0C|"), "15 lines"},
      {"a header without its line end", "Hello" + good, "no line starts"},
      {"the scene not ended", replaced(good, "|#|#|#", "|#|#"), "no line ends"},
      {"a button text cut short", replaced(good, "<>^M", "^M"), "two \"<>\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string problem = e2e::rip_structure_problem(row.file);
    // An empty expectation needs its own comparison: find("") matches at 0 in whatever text it
    // searches, so the check below would pass for a report of a fault.
    if (row.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      // Matching a part leaves the rest of the wording free. An empty report fails here too, since
      // a non-empty part cannot be found in it.
      EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    }
  }
}

}  // namespace
