/*
 * Passes once the test binary compiles, links and starts; it checks nothing else.
 */
#include <gtest/gtest.h>
TEST(SmokeE2e, Builds) { SUCCEED(); }
