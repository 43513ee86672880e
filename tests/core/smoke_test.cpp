#include <gtest/gtest.h>

#include "core/util.h"

TEST(Smoke, FormatW) { EXPECT_EQ(FormatW(L"%d-%ls", 7, L"x"), L"7-x"); }
