// Built against an installed (and moved) libbgi by installed_dialog_test.sh:
// shows the open dialog and, as a user would, cancels it with Escape (XTest).
// Exit status 0 when the dialog appeared and answered; a dialog whose helper
// cannot be found fails at once with error 0xFFFF instead.
#include <windows.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>

namespace {

// Returns the window's name, or an empty string when it has none; the string XFetchName allocates
// is freed here.
std::string title_of(Display* display, ::Window w) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(display, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

::Window shown_window(Display* display, const std::string& title) {
  ::Window root, parent, *children = nullptr, found = 0;
  unsigned count = 0;
  // Looks only at the root's direct children for a viewable window with exactly this title;
  // returns 0 when none matches, and frees the child list.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
          title_of(display, children[i]) == title)
        found = children[i];
    }
    if (children) XFree(children);
  }
  return found;
}

// Xlib's default error handler ends the process; this one ignores errors such as a window
// destroyed between listing it and asking for its attributes.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "installed_dialog: no X display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  // GetOpenFileNameA blocks until the dialog is answered, so it runs on its own thread while this
  // one looks for its window; the result is 1 for a chosen file, otherwise the extended error, 0
  // meaning cancelled.
  auto dialog = std::async(std::launch::async, [] {
    char name[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrTitle = "Installed dialog";
    const BOOL ok = GetOpenFileNameA(&ofn);
    return ok ? DWORD(1) : CommDlgExtendedError();  // 0: cancelled
  });
  const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 200 ms for up to 60 s, sending Escape each time the dialog is seen, until the
  // dialog thread has returned.
  while (dialog.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < end) {
    if (::Window w = shown_window(display, "Installed dialog")) {
      // Focus first so the synthetic press and release reach the dialog; XSync sends them and
      // waits for the server.
      XSetInputFocus(display, w, RevertToParent, CurrentTime);
      XTestFakeKeyEvent(display, escape, True, CurrentTime);
      XTestFakeKeyEvent(display, escape, False, CurrentTime);
      XSync(display, False);
    }
  }
  if (dialog.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    std::fprintf(stderr, "installed_dialog: the dialog did not answer Escape\n");
    // Returning would destroy the future from std::async, whose destructor waits for the thread
    // still blocked in the dialog.
    std::_Exit(1);
  }
  const DWORD outcome = dialog.get();
  XCloseDisplay(display);
  // Only a cancel passes: a chosen file gives 1 and is reported as a failure too.
  if (outcome != 0) {
    std::fprintf(stderr, "installed_dialog: the open dialog failed (error 0x%lX)\n", static_cast<unsigned long>(outcome));
    return 1;
  }
  std::printf("the installed library showed the open dialog\n");
  return 0;
}
