// What the window tests need from the X server, by window title: the window
// a BGI window became, its pixels as they reach the screen, and input sent
// through the server (XTest), as a user would give it. The Windows build's
// tests get the same from the system's own calls (bgi_test_support_windows.cpp).
#pragma once

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's headers.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <cstdint>
namespace bgitest {
using WindowId = std::uintptr_t; // the HWND's value
}
#else
#include <X11/Xlib.h>
namespace bgitest {
using WindowId = ::Window;
}
#endif

#include <chrono>
#include <string>

namespace bgitest {

// Opens a window with initwindow and fails the test (fatally, from a
// fixture's SetUp or a test body) when it cannot be opened: without a window
// every later call would end the program.
#define BGITEST_OPEN_WINDOW(...) ASSERT_GE(initwindow(__VA_ARGS__), 0) << "the window did not open"

// True when the Windows build runs on Wine rather than Windows.
bool runs_on_wine();
// Skips a test that fails only because Wine's GDI or fonts differ from
// Windows'; each use is listed, with a reproduction, in docs/wine-differences.md.
#define BGITEST_SKIP_ON_WINE(reason) \
  if (bgitest::runs_on_wine()) GTEST_SKIP() << "Wine differs from Windows: " << reason << " (docs/wine-differences.md)"

constexpr long kThisProcess = 0;
constexpr long kAnyProcess = -1;  // e.g. a death test's child, whose id is not known

// Windows are looked for among those of one process: this one unless told
// otherwise. A window of an earlier test's process can outlive it for a
// moment under the same title.
class XServer {
 public:
  explicit XServer(long owner_pid = kThisProcess);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

#ifndef _WIN32
  Display* display() const { return display_; }
#endif
  // The top-level (frame) window with this title; 0 when there is none.
  WindowId frame(const std::string& title);
  // The client area inside the frame (its largest child), or the frame itself.
  WindowId client(const std::string& title);

  // Waits until the window with this title has gone from the server; a
  // window's thread closes its connection when it ends.
  bool wait_until_gone(const std::string& title,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

  // Pixel of the client area as on the screen, as a COLORREF (0x00BBGGRR);
  // -1 when it cannot be read.
  long screen_pixel(const std::string& title, int x, int y);
  // Waits until the screen pixel has the value; false after the time-out.
  bool wait_for_pixel(const std::string& title, int x, int y, long colorref,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

  // Gives the window the keyboard focus, then presses and releases a key.
  void press_key(const std::string& title, const char* keysym_name);
  // Moves the pointer to (x, y) of the client area, then presses and
  // releases a button (1 left, 2 middle, 3 right).
  void click(const std::string& title, int x, int y, unsigned button);
  // What the frame's close box sends (no window manager runs under Xvfb).
  void send_close(const std::string& title);

 private:
  long owner_;  // 0: any process
#ifndef _WIN32
  Display* display_;
#endif
};

}  // namespace bgitest
