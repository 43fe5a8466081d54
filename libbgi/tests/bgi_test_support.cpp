#include "bgi_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <thread>

namespace bgitest {
namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

::Window find_named(Display* d, ::Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = find_named(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

XServer::XServer() : display_(nullptr) {
  XInitThreads();
  // Under Xvfb a connection attempt now and then fails outright; retry.
  for (int attempt = 0; attempt < 100 && !display_; ++attempt) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!display_) throw std::runtime_error("no X display: run under scripts/with-xvfb.sh");
  XSetErrorHandler(ignore_errors);
}

XServer::~XServer() { XCloseDisplay(display_); }

::Window XServer::frame(const std::string& title) {
  return find_named(display_, DefaultRootWindow(display_), title);
}

::Window XServer::client(const std::string& title) {
  ::Window top = frame(title);
  if (!top) return 0;
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  ::Window best = top;
  long best_area = -1;
  if (XQueryTree(display_, top, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display_, children[i], &a) && long(a.width) * a.height > best_area) {
        best_area = long(a.width) * a.height;
        best = children[i];
      }
    }
    if (children) XFree(children);
  }
  return best;
}

bool XServer::wait_until_gone(const std::string& title, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (frame(title)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

long XServer::screen_pixel(const std::string& title, int x, int y) {
  ::Window w = client(title);
  if (!w) return -1;
  XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  unsigned long rgb = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // 24-bit TrueColor: 0x00RRGGBB on the server, 0x00BBGGRR as a COLORREF.
  return long(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

bool XServer::wait_for_pixel(const std::string& title, int x, int y, long colorref,
                             std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (screen_pixel(title, x, y) == colorref) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void XServer::press_key(const std::string& title, const char* keysym_name) {
  ::Window top = frame(title);
  if (top) XSetInputFocus(display_, top, RevertToParent, CurrentTime);
  KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

void XServer::send_close(const std::string& title) {
  ::Window top = frame(title);
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = top;
  ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, top, False, NoEventMask, &ev);
  XSync(display_, False);
}

}  // namespace bgitest
