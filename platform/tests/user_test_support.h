// Test support for USER: a window served by a thread of its own that records
// the messages it gets, and input sent through the X server (XTest).
#pragma once

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's headers.
#include <gtest/gtest.h>
#include <windows.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "x11_access.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace usertest {

// One message as the window procedure received it, recorded after it was handled.
struct Logged {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct WindowSetup {
  std::string title = "user test";
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  int x = 40, y = 40;
  int client_width = 200, client_height = 120;
  UINT class_style = CS_DBLCLKS;
  // When the handler returns a value, that value is the result; otherwise default painting and
  // DefWindowProcA apply.
  Handler handler;  // answers first when it returns a value
};

// The outer size a program asks for to get a given client area.
inline SIZE outer_size(DWORD style, int cw, int ch) {
  // Because r starts at 0,0, the width and height of the adjusted rect are the outer size; FALSE
  // means no menu bar.
  RECT r{0, 0, cw, ch};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Creates the window and runs its message loop on a thread of its own. mutex_ guards the log, the
// paint rects, the paint colour and the flags. cv_ is notified on each change, and every wait
// re-checks its condition under the lock.
class TestWindow {
 public:
  explicit TestWindow(WindowSetup setup) : setup_(std::move(setup)) {
    thread_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(mutex_);
    // The constructor blocks until run() has published hwnd_ and create_error_, so hwnd() and ok()
    // can be read afterwards.
    cv_.wait(lock, [&] { return started_; });
  }
  ~TestWindow() {
    if (!thread_.joinable()) return;
    // SendMessageA returns only after handle() has posted the quit; the loop then ends and the
    // thread can be joined. A test that already called join() leaves the thread unjoinable, so the
    // destructor skips it.
    if (hwnd_ && IsWindow(hwnd_)) SendMessageA(hwnd_, WM_USER + 999, 0, 0);  // ends the loop
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  bool ok() const { return hwnd_ != nullptr; }
  DWORD create_error() const { return create_error_; }
  void join() { thread_.join(); }
  bool thread_done() {
    std::lock_guard<std::mutex> lock(mutex_);
    return loop_done_;
  }
  // Waits (at most 5 s) until the window's message loop has ended.
  bool wait_thread_done() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return loop_done_; });
  }

  // Waits (at most 5 s) until the log satisfies pred.
  bool wait_for(const std::function<bool(const std::vector<Logged>&)>& pred) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return pred(log_); });
  }
  // Counts since the last clear_log(); for example, count 3 waits for the third such message.
  bool wait_message(UINT message, size_t count = 1) {
    return wait_for([&](const std::vector<Logged>& log) { return this->count(log, message) >= count; });
  }
  static size_t count(const std::vector<Logged>& log, UINT message) {
    size_t n = 0;
    for (auto& l : log) n += l.message == message;
    return n;
  }
  // Waits until no message has come for 200 ms (at most 5 s).
  void wait_quiet() {
    // 25 rounds of 200 ms cap the wait at 5 s.
    for (int i = 0; i < 25; ++i) {
      size_t n = log().size();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (log().size() == n) return;
    }
  }
  // The messages so far, for failure messages.
  std::string log_text() {
    std::string out;
    char buf[64];
    for (auto& l : log()) {
      snprintf(buf, sizeof buf, "%04x(%lx,%lx) ", l.message, static_cast<unsigned long>(l.wparam),
               static_cast<unsigned long>(l.lparam));
      out += buf;
    }
    return out;
  }
  std::vector<Logged> log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }
  void clear_log() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
  }
  void set_paint_color(COLORREF c) {
    std::lock_guard<std::mutex> lock(mutex_);
    paint_color_ = c;
  }
  std::vector<RECT> paints() {
    std::lock_guard<std::mutex> lock(mutex_);
    return paints_;
  }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // GWLP_USERDATA is set only after CreateWindowExA returns, so messages during creation go
    // straight to DefWindowProcA, unlogged and unseen by the handler.
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    return self->handle(hwnd, msg, wp, lp);
  }

  LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The private stop message is neither logged nor passed to the handler.
    if (msg == WM_USER + 999) {
      PostQuitMessage(0);
      return 0;
    }
    std::optional<LRESULT> answer;
    if (setup_.handler) answer = setup_.handler(hwnd, msg, wp, lp);
    if (msg == WM_PAINT && !answer) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      COLORREF color;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        color = paint_color_;
      }
      HBRUSH brush = CreateSolidBrush(color);
      FillRect(dc, &ps.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        paints_.push_back(ps.rcPaint);
      }
      answer = 0;
    }
    // The quit is posted even when the handler answered WM_DESTROY itself, so the loop ends with
    // the window.
    if (msg == WM_DESTROY) PostQuitMessage(0);
    LRESULT result = answer ? *answer : DefWindowProcA(hwnd, msg, wp, lp);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back({msg, wp, lp});  // after the handling: waiting for it means it is done
    }
    // Notification comes after the lock is released, so waiters wake to a log that already holds
    // this message.
    cv_.notify_all();
    return result;
  }

  void run() {
    static std::once_flag once;
    // Both classes are registered once per process and shared by every TestWindow; the static proc
    // finds the instance through GWLP_USERDATA.
    std::call_once(once, [] {
      for (int dbl = 0; dbl < 2; ++dbl) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = dbl ? CS_DBLCLKS : 0;
        wc.lpfnWndProc = proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = dbl ? "UserTestDbl" : "UserTestPlain";
        RegisterClassExA(&wc);
      }
    });
    SIZE outer = outer_size(setup_.style, setup_.client_width, setup_.client_height);
    HWND hwnd = CreateWindowExA(0, (setup_.class_style & CS_DBLCLKS) ? "UserTestDbl" : "UserTestPlain",
                                setup_.title.c_str(), setup_.style, setup_.x, setup_.y, outer.cx, outer.cy, nullptr,
                                nullptr, nullptr, nullptr);
    // The error is read straight after creation, before any other call can change it.
    DWORD error = GetLastError();
    if (hwnd) {
      // The pointer is stored before ShowWindow, so the paint messages caused by showing reach
      // handle().
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      ShowWindow(hwnd, SW_SHOWNORMAL);
      UpdateWindow(hwnd);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hwnd_ = hwnd;
      create_error_ = error;
      started_ = true;
    }
    cv_.notify_all();
    // If creation failed, the thread ends here and loop_done_ stays false, so wait_thread_done()
    // would time out.
    if (!hwnd) return;
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      // TranslateMessage turns key downs into the WM_CHAR messages that the keyboard tests read.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      loop_done_ = true;
    }
    cv_.notify_all();
  }

  WindowSetup setup_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool started_ = false;
  bool loop_done_ = false;
  HWND hwnd_ = nullptr;
  DWORD create_error_ = 0;
  std::vector<Logged> log_;
  std::vector<RECT> paints_;
  COLORREF paint_color_ = RGB(0, 0, 255);
};

// The test's own connection to the server: finds windows, reads pixels back
// and sends input through XTest (the shared x11_access helpers).
class XServer {
 public:
  // The connection is the test's own, separate from the one the windows are served on.
  XServer() : display_(x11test::open_display()) {}
  ~XServer() {
    if (display_) XCloseDisplay(display_);
  }
  Display* display() const { return display_; }
  ::Window root() const { return DefaultRootWindow(display_); }

  // The frame (top-level) window with this name, once it is there; 0 after 2 s.
  ::Window frame(const std::string& name) {
    ::Window found = 0;
    // Polls every 20 ms for at most 2 s.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!(found = x11test::find_window(display_, name)) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return found;
  }
  ::Window client(::Window frame) {
    ::Window r, parent, *children = nullptr;
    unsigned n = 0;
    // XQueryTree lists children bottom to top; the first is taken, and 0 when there are none.
    XQueryTree(display_, frame, &r, &parent, &children, &n);
    ::Window c = n ? children[0] : 0;
    if (children) XFree(children);
    return c;
  }
  XWindowAttributes attributes(::Window w) {
    // Zero-initialised, so a failed query reads as an unmapped window.
    XWindowAttributes a{};
    XGetWindowAttributes(display_, w, &a);
    return a;
  }
  POINT origin(::Window w) {
    int x = 0, y = 0;
    ::Window child;
    // Translating w's point 0,0 to the root gives its top-left corner in screen coordinates.
    XTranslateCoordinates(display_, w, root(), 0, 0, &x, &y, &child);
    return POINT{x, y};
  }
  // 0x00RRGGBB of a pixel on screen.
  unsigned long pixel(::Window w, int x, int y) {
    long p = x11test::pixel(display_, w, x, y);
    // A negative result from the helper becomes ~0ul, which no 0x00RRGGBB value can equal.
    return p < 0 ? ~0ul : static_cast<unsigned long>(p);
  }
  bool wait_viewable(::Window w) {
    // 250 rounds of 20 ms cap the wait at 5 s.
    for (int i = 0; i < 250; ++i) {
      if (attributes(w).map_state == IsViewable) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  KeyCode keycode(KeySym sym) { return x11test::keycode(display_, sym); }
  void key(KeySym sym, bool press) { x11test::key(display_, sym, press); }
  void tap(KeySym sym, std::vector<KeySym> modifiers = {}) {
    // Modifiers are pressed in order and released in reverse; for {Shift}, the order is Shift
    // down, key down, key up, Shift up.
    for (KeySym m : modifiers) key(m, true);
    key(sym, true);
    key(sym, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) key(*it, false);
  }
  void move_to(int x, int y) { x11test::move_pointer(display_, x, y); }
  void button(unsigned b, bool press) { x11test::button(display_, b, press); }
  void click(unsigned b) {
    button(b, true);
    button(b, false);
  }
  void focus(::Window w) { x11test::focus(display_, w); }

 private:
  Display* display_ = nullptr;
};

}  // namespace usertest
