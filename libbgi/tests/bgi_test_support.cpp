/*
 * The X build of the window tests' view of the screen. The constructor turns the owner argument
 * into a process id, with 0 meaning any process, and opens one display connection that every
 * method uses; the destructor closes it. Each call looks its window up by title again through
 * frame, and client builds on frame. Reading a pixel, tapping a key and clicking all go through
 * this same connection.
 */
#include "bgi_test_support.h"

#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "x11_access.h"

namespace bgitest {

// The X build never runs under Wine, so BGITEST_SKIP_ON_WINE never skips a test here.
bool runs_on_wine() { return false; }

XServer::XServer(long owner_pid)
    : owner_(owner_pid == kThisProcess ? getpid() : owner_pid == kAnyProcess ? 0 : owner_pid),
      display_(x11test::open_display()) {
  // Every later call needs the connection, so a missing display fails the construction.
  if (!display_) throw std::runtime_error("no X display: run under scripts/with-xvfb.sh");
}

XServer::~XServer() { XCloseDisplay(display_); }

WindowId XServer::frame(const std::string& title) { return x11test::find_window(display_, title, owner_); }

WindowId XServer::client(const std::string& title) {
  ::Window top = frame(title);
  return top ? x11test::client_window(display_, top) : 0;
}

bool XServer::wait_until_gone(const std::string& title, std::chrono::milliseconds timeout) {
  return x11test::wait_until_gone(display_, title, timeout, owner_);
}

long XServer::screen_pixel(const std::string& title, int x, int y) {
  long rgb = x11test::pixel(display_, client(title), x, y);
  if (rgb < 0) return -1;
  // Swaps the outer bytes, for example 0x123456 becomes 0x563412, so that the result compares
  // equal to COLORREF values.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

bool XServer::wait_for_pixel(const std::string& title, int x, int y, long colorref,
                             std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (screen_pixel(title, x, y) == colorref) return true;
    // The pixel is read before the clock is checked, so even a zero time-out reads it once;
    // between reads the loop sleeps 5 ms.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void XServer::press_key(const std::string& title, const char* keysym_name) {
  ::Window top = frame(title);
  // Without a frame the key is still tapped, and it goes to whichever window has the focus.
  if (top) x11test::focus(display_, top);
  x11test::tap(display_, XStringToKeysym(keysym_name));
}

void XServer::click(const std::string& title, int x, int y, unsigned button) {
  ::Window area = client(title);
  int rx = 0, ry = 0;
  ::Window child;
  // The pointer is moved in root-window coordinates, so the client-area point is translated first.
  XTranslateCoordinates(display_, area, DefaultRootWindow(display_), x, y, &rx, &ry, &child);
  x11test::move_pointer(display_, rx, ry);
  x11test::button(display_, button, true);
  x11test::button(display_, button, false);
}

void XServer::send_close(const std::string& title) { x11test::send_close(display_, frame(title)); }

}  // namespace bgitest
