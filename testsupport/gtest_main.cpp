// The main of every test program. A program that ends before GoogleTest has
// written its summary (a library calling exit() in the middle of a test, say)
// would otherwise count as passed: it counts as failed instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef ORVA_TESTS_NEED_X_SERVER
#include "x11_access.h"
#endif

namespace {

bool summary_written = false;

void fail_when_ended_early() {
  // A death test's child is expected to end in the middle of its test.
  if (summary_written || testing::internal::InDeathTestChild()) return;
  std::fflush(stdout);
  std::fprintf(stderr, "the test program ended before GoogleTest's summary\n");
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
#ifdef ORVA_TESTS_NEED_X_SERVER
  // Listing the tests needs no server. Running them without one reports
  // each as skipped, in GoogleTest's words, which ctest shows as skipped; the
  // status stays non-zero so that a run by hand does not look like a pass.
  // Headless (BGI_HEADLESS=1) the windows need no server.
  const char* headless = std::getenv("BGI_HEADLESS");
  const bool needs_server = !(headless && std::string(headless) == "1");
  if (!GTEST_FLAG_GET(list_tests) && needs_server && !x11test::display_available()) {
    std::printf("[  SKIPPED ] no X server (DISPLAY unset or unreachable): run under scripts/with-xvfb.sh\n");
    return 77;
  }
#endif
  std::atexit(fail_when_ended_early);
  const int status = RUN_ALL_TESTS();
  summary_written = true;
  return status;
}
