// How the library runs the dialog helper: what the helper inherits, and what
// happens when it hangs. A stand-in program plays the helper here.
#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

namespace {

using namespace std::chrono_literals;

struct OpenResult {
  BOOL ok;
  DWORD error;
  std::string file;
};

// Opens the dialog on the calling thread, with no filter or initial folder, and blocks until
// GetOpenFileNameA returns.
OpenResult run_open_dialog() {
  char name[MAX_PATH + 1] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  const BOOL ok = GetOpenFileNameA(&ofn);
  return {ok, CommDlgExtendedError(), name};
}

class DialogHelperProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under scripts/with-xvfb.sh";
    ASSERT_EQ(access(DIALOG_STAND_IN_PATH, X_OK), 0) << DIALOG_STAND_IN_PATH;
    setenv("BGI_DIALOG_HELPER", DIALOG_STAND_IN_PATH, 1);
  }
  void TearDown() override {
    // Both variables are removed so they do not reach later tests in the same process.
    unsetenv("BGI_DIALOG_HELPER");
    unsetenv("DIALOG_STAND_IN");
  }
};

TEST_F(DialogHelperProcess, HelperGetsOnlyItsStandardStreams) {
  setenv("DIALOG_STAND_IN", "descriptors", 1);
  const int file = open("/proc/self/status", O_RDONLY);  // a file the program keeps open, inheritable
  ASSERT_GE(file, 3);
  OpenResult r = run_open_dialog();
  close(file);
  ASSERT_TRUE(r.ok) << "the stand-in was not run: error " << r.error;
  EXPECT_EQ(r.file, "0 1 2") << "descriptors the helper was started with";
}

TEST_F(DialogHelperProcess, HelperThatStopsAnsweringFailsTheDialog) {
  setenv("DIALOG_STAND_IN", "silent", 1);
  auto result = std::async(std::launch::async, run_open_dialog);
  ASSERT_EQ(result.wait_for(90s), std::future_status::ready) << "the caller waits for ever on a hung helper";
  OpenResult r = result.get();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, static_cast<DWORD>(CDERR_DIALOGFAILURE));
}

TEST_F(DialogHelperProcess, OverrideNamingNoProgramFailsTheDialog) {
  setenv("BGI_DIALOG_HELPER", "/nonexistent/bgi-dialog-helper", 1);
  OpenResult r = run_open_dialog();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, static_cast<DWORD>(CDERR_DIALOGFAILURE));
}

}  // namespace
