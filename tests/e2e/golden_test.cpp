// Whole bulletins of hand-made runs, compared with golden files that were read against the
// layouts byte by byte. tools/regen_golden.sh rewrites them; CI never does.
#include <gtest/gtest.h>

#include "e2e/case_runs.h"

namespace {

const e2e::fs::path kGoldenDir = e2e::kSourceDir / "tests" / "golden";

class Golden : public testing::TestWithParam<e2e::fs::path> {};

TEST_P(Golden, WritesTheExpectedBulletins) { e2e::expect_run_matches(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(e2e::case_folders(kGoldenDir)),
                         [](const auto& info) { return e2e::test_name_of(info.param); });

}  // namespace
