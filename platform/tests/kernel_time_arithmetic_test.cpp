// GetTickCount and MulDiv.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>

namespace {

TEST(KernelTime, TickCountAdvancesWithSleep) {
  const ULONGLONG before = GetTickCount64();
  const DWORD before32 = GetTickCount();
  Sleep(30);
  EXPECT_GE(GetTickCount64() - before, 30u);
  EXPECT_GE(GetTickCount() - before32, 30u);
}

TEST(KernelArithmetic, MulDivRoundsToNearestAndRefusesWhatDoesNotFit) {
  struct Case {
    int number, numerator, denominator, result;
  } cases[] = {
      {12, 96, 72, 16},               // a 12-point font at 96 pixels per inch
      {10, 1, 4, 3},                  // 2.5 rounds away from zero
      {-10, 1, 4, -3},
      {10, -1, 4, -3},
      {10, 1, -4, -3},
      {-10, -1, -4, -3},
      {7, 1, 3, 2},                   // 2.33
      {8, 1, 3, 3},                   // 2.67
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the intermediate needs 64 bits
      {INT_MAX, 2, 1, -1},            // result too large
      {5, 5, 0, -1},                  // no denominator
      {0, 5, 7, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

}  // namespace
