// The conformance runs: eighteen runs made independently of this code from the same description,
// each a folder of input/ (with argv.json) and expected/. Every file must match byte for byte.
#include <gtest/gtest.h>

#include "e2e/case_runs.h"

namespace {

const e2e::fs::path kConformanceDir = e2e::kSourceDir / "tests" / "conformance";

class Conformance : public testing::TestWithParam<e2e::fs::path> {};

TEST_P(Conformance, WritesTheExpectedBulletins) { e2e::expect_run_matches(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Runs, Conformance, testing::ValuesIn(e2e::case_folders(kConformanceDir)),
                         [](const auto& info) { return e2e::test_name_of(info.param); });

// A folder lost from the tree must not pass as a run that was never made.
TEST(ConformanceRuns, AreAllEighteenThere) {
  EXPECT_EQ(e2e::case_folders(kConformanceDir).size(), 18u);
}

}  // namespace
