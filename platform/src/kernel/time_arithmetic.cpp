// GetTickCount and MulDiv.
#include <windows.h>

#include <chrono>
#include <climits>
#include <cstdlib>

// The monotonic clock counts from system start on Linux, as the tick count does.
extern "C" ULONGLONG WINAPI GetTickCount64(void) {
  return static_cast<ULONGLONG>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Keeps the low 32 bits, so the count wraps to 0 about every 49.7 days.
extern "C" DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

extern "C" int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  // A zero denominator gives -1.
  if (nDenominator == 0) return -1;
  // Two ints multiplied in long long cannot overflow.
  const long long product = static_cast<long long>(nNumber) * nNumerator;
  // Rounds half away from zero: MulDiv(5, 1, 2) gives (5 + 1) / 2 = 3, and MulDiv(-5, 1, 2) gives
  // -3.
  const long long magnitude = (std::llabs(product) + std::llabs(static_cast<long long>(nDenominator)) / 2) /
                              std::llabs(static_cast<long long>(nDenominator));
  const bool negative = (product < 0) != (nDenominator < 0);
  const long long result = negative ? -magnitude : magnitude;
  // A quotient outside int gives -1, the same as a zero denominator.
  if (result > INT_MAX || result < INT_MIN) return -1;
  return static_cast<int>(result);
}
