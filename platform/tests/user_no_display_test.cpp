// Without a display: windows cannot be made and say why; message boxes go
// to standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The window procedure only forwards to the default; the test needs a class, not behaviour.
LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// What a function writes to standard error.
template <typename F>
std::string captured_stderr(F f) {
  // mkstemp replaces the XXXXXX in place, and the resulting path is read and unlinked below.
  char path[] = "/tmp/user_stderr_XXXXXX";
  int fd = mkstemp(path);
  int saved = dup(2);
  // Both the C streams and direct writes to file descriptor 2 now go to the temporary file.
  dup2(fd, 2);
  f();
  // Flushes stderr's buffer into the file before descriptor 2 is pointed back.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  unlink(path);
  return s.str();
}

// nullptr unsets DISPLAY; ":97" names a display that the instantiation labels "refused". TearDown
// restores DISPLAY only when it was set before the test.
class UserNoDisplay : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* d = getenv("DISPLAY");
    saved_ = d ? d : "";
    had_ = d != nullptr;
    if (GetParam()) {
      setenv("DISPLAY", GetParam(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  void TearDown() override {
    if (had_) setenv("DISPLAY", saved_.c_str(), 1);
  }
  std::string saved_;
  bool had_ = false;
};

TEST_P(UserNoDisplay, CreateWindowFailsWithATextThatSaysSo) {
  // The class is registered only once across both instances, since a second registration under the
  // same name would fail.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "NoDisplay";
    ASSERT_NE(RegisterClassExA(&wc), 0);  // classes need no display
    registered = true;
  }
  // Clearing the error first ensures that the code read below was set by CreateWindowExA.
  SetLastError(0);
  HWND w = CreateWindowExA(0, "NoDisplay", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(w, nullptr);
  DWORD error = GetLastError();
  EXPECT_EQ(error, (DWORD)ERROR_DEVICE_NOT_CONNECTED);
  char text[256] = {};
  // FormatMessageA looks the code up in the system table; the text must contain the phrase checked
  // below.
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text, nullptr),
            0u);
  EXPECT_NE(std::string(text).find("No display could be opened"), std::string::npos) << text;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN) == 0, true);
}

TEST_P(UserNoDisplay, MessageBoxWritesToStandardError) {
  int answer = 0;
  // MB_OKCANCEL answers IDOK without a display, and both the caption and the text go to standard
  // error.
  std::string err = captured_stderr([&] { answer = MessageBoxA(nullptr, "Out of paper", "Printer", MB_OKCANCEL); });
  EXPECT_EQ(answer, IDOK);
  EXPECT_NE(err.find("Printer"), std::string::npos);
  EXPECT_NE(err.find("Out of paper"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Displays, UserNoDisplay, ::testing::Values(nullptr, ":97"),
                         [](const auto& info) { return std::string(info.param ? "refused" : "unset"); });

}  // namespace
