/*
 * Checks that WriteGrouped puts dots between groups of three digits.
 */
#include <gtest/gtest.h>
#include <sstream>
#include "timearith/word64.h"
TEST(Smoke, Grouped) { std::ostringstream os; WriteGrouped(os, WORD64(1234567)); EXPECT_EQ(os.str(), "1.234.567"); }
