// Driving the desktop's dialogs as a user would: find the dialog's window on
// the X server, give it the keyboard focus and type through XTest.
#pragma once

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's headers.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace dialogtest {

class DialogDriver {
 public:
  DialogDriver() {
    // Under Xvfb a connection attempt now and then fails outright; retry.
    for (int attempt = 0; attempt < 100 && !display_; ++attempt) {
      display_ = XOpenDisplay(nullptr);
      if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XSetErrorHandler(ignore_errors);  // a dialog may close between two calls
  }
  ~DialogDriver() {
    if (display_) XCloseDisplay(display_);
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;
  bool ok() const { return display_ != nullptr; }

  // The top-level windows shown right now.
  std::vector<::Window> viewable_toplevels() {
    std::vector<::Window> shown;
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) shown.push_back(children[i]);
      }
      if (children) XFree(children);
    }
    return shown;
  }

  std::string title_of(::Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display_, w, &name) && name) {
      title = name;
      XFree(name);
    }
    return title;
  }

  // Waits until a window with this title is shown; 0 after the time-out.
  ::Window wait_for_window(const std::string& title, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    return wait_for([&](::Window w) { return title_of(w) == title; }, timeout);
  }

  // Waits until a window not in `before` is shown, not counting popups
  // (completion lists, menus); 0 after the time-out.
  ::Window wait_for_new_window(const std::vector<::Window>& before,
                               std::chrono::seconds timeout = std::chrono::seconds(30), bool popup = false) {
    return wait_for(
        [&](::Window w) {
          XWindowAttributes a;
          return std::find(before.begin(), before.end(), w) == before.end() &&
                 XGetWindowAttributes(display_, w, &a) && bool(a.override_redirect) == popup;
        },
        timeout);
  }
  // Waits until a popup (a menu, say) not in `before` is shown.
  ::Window wait_for_new_popup(const std::vector<::Window>& before,
                              std::chrono::seconds timeout = std::chrono::seconds(30)) {
    return wait_for_new_window(before, timeout, true);
  }

  // Focuses the window, then types the text key by key.
  void type(::Window w, const std::string& text) {
    focus(w);
    for (char c : text) {
      std::string name(1, c);
      if (c == '/') name = "slash";
      if (c == '.') name = "period";
      if (c == '_') name = "underscore";
      if (c == '-') name = "minus";
      press(name.c_str());
    }
  }

  // Presses the key until `done` holds, as a user presses a key again when
  // nothing happens: the file chooser takes a moment to look at a folder
  // that was just typed and ignores Enter meanwhile, and a window that has
  // just appeared may not take keys yet. False after the time-out.
  template <class Done>
  bool press_until(::Window w, const char* keysym_name, Done done, bool alt = false,
                   std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      key(w, keysym_name, alt);
      const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      while (std::chrono::steady_clock::now() < retry) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return done();
  }

  bool shown(::Window w) {
    for (::Window v : viewable_toplevels())
      if (v == w) return true;
    return false;
  }

  // Focuses the window and presses one key, with Alt (or Control) when asked.
  void key(::Window w, const char* keysym_name, bool alt = false, bool control = false) {
    focus(w);
    const KeyCode modifier = XKeysymToKeycode(display_, alt ? XK_Alt_L : XK_Control_L);
    if (alt || control) XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
    press(keysym_name);
    if (alt || control) XTestFakeKeyEvent(display_, modifier, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  static int ignore_errors(Display*, XErrorEvent*) { return 0; }

  template <class Match>
  ::Window wait_for(Match match, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (::Window w : viewable_toplevels())
        if (match(w)) return w;
      if (std::chrono::steady_clock::now() >= end) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void focus(::Window w) {
    XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  void press(const char* keysym_name) {
    const KeySym sym = XStringToKeysym(keysym_name);
    const KeyCode code = XKeysymToKeycode(display_, sym);
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XSync(display_, False);
  }

  Display* display_ = nullptr;
};

}  // namespace dialogtest
