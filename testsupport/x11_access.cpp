/*
 * Lets tests drive and inspect X11 windows. It opens the display and finds windows by title,
 * optionally by owning process. It waits for windows to appear or vanish and reads single pixels
 * or whole windows as RGB. It fakes keys, pointer moves, clicks and close requests through the
 * XTEST extension. Every lookup walks the whole window tree from the root, and the waits repeat a
 * lookup every 5 ms until it holds or time runs out. Each call that sends input ends with XSync,
 * so the server has handled the request before the call returns. open_display installs an error
 * handler that ignores Xlib errors for the whole process.
 */
#include "x11_access.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <thread>

namespace x11test {
namespace {

// Windows come and go while the test looks at them; a request about one
// that has just gone is not an error for the test.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The process that made the window, from _NET_WM_PID; 0 when it is not said.
long owner_pid(Display* d, ::Window w) {
  // Interned once, on the first call, through whichever display that call is given.
  static const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  // Asks for one 32-bit CARDINAL; Xlib hands 32-bit data back as an array of unsigned long, which
  // is why it is read that way.
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

::Window search(Display* d, ::Window w, const std::string& title, long pid) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    // The title must match exactly; a pid of 0 accepts any owner.
    bool match = title == name && (pid == 0 || owner_pid(d, w) == pid);
    XFree(name);
    if (match) return w;
  }
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  // Depth-first, so the first match in tree order wins; a window that has just gone fails
  // XQueryTree, and its branch ends with 0.
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = search(d, children[i], title, pid);
  if (children) XFree(children);
  return found;
}

// Scales the masked bits to 0..255. A 16-bit red mask 0xF800 gives shift 11 and max 31; a value of
// 31 gives 255, and 16 gives 131.
int channel(unsigned long pixel, unsigned long mask) {
  // A zero mask returns 0, since the shift loop below would never end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// Polls the server (each poll is a round trip that sees the latest state)
// until `done` holds or the time-out passes.
template <class Done>
bool poll_until(Done done, milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Done is checked before the deadline, so it is tried at least once even with a zero time-out.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

}  // namespace

bool display_available() {
  Display* d = open_display();
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

Display* open_display() {
  // XInitThreads must come before any other Xlib call; the static makes it run once.
  static const bool threads_ready = XInitThreads() != 0;
  (void)threads_ready;
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) return nullptr;
  Display* d = nullptr;
  // Up to 100 tries 10 ms apart, about a second, for a server that is still starting.
  for (int attempt = 0; attempt < 100 && !d; ++attempt) {
    d = XOpenDisplay(nullptr);
    if (!d) std::this_thread::sleep_for(milliseconds(10));
  }
  if (d) XSetErrorHandler(ignore_errors);
  return d;
}

::Window find_window(Display* display, const std::string& title, long pid) {
  return search(display, DefaultRootWindow(display), title, pid);
}

::Window wait_for_window(Display* display, const std::string& title, milliseconds timeout, long pid) {
  ::Window found = 0;
  // A window counts only once it is mapped and viewable; found stays 0 on time-out.
  poll_until(
      [&] {
        ::Window w = find_window(display, title, pid);
        XWindowAttributes a;
        if (w && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable) found = w;
        return found != 0;
      },
      timeout);
  return found;
}

bool wait_until_gone(Display* display, const std::string& title, milliseconds timeout, long pid) {
  return poll_until([&] { return find_window(display, title, pid) == 0; }, timeout);
}

::Window client_window(Display* display, ::Window frame) {
  ::Window root, parent, *children = nullptr;
  // As a frame's client, takes the child with the largest area; with no children the frame itself
  // is returned.
  unsigned count = 0;
  ::Window best = frame;
  // Starting at -1 lets even a 0×0 child replace the frame.
  long best_area = -1;
  if (XQueryTree(display, frame, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, children[i], &a) && long(a.width) * a.height > best_area) {
        best_area = long(a.width) * a.height;
        best = children[i];
      }
    }
    if (children) XFree(children);
  }
  return best;
}

long pixel(Display* display, ::Window window, int x, int y) {
  // -1 for no window or a failed capture, a value that no 0xRRGGBB colour can take.
  if (!window) return -1;
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  unsigned long p = XGetPixel(image, 0, 0);
  // Packed as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000.
  long rgb = long(channel(p, image->red_mask)) << 16 | long(channel(p, image->green_mask)) << 8 |
             long(channel(p, image->blue_mask));
  XDestroyImage(image);
  return rgb;
}

testpng::Picture grab(Display* display, ::Window window) {
  testpng::Picture p;
  XWindowAttributes a;
  // On failure the picture is empty, 0×0.
  if (!window || !XGetWindowAttributes(display, window, &a)) return p;
  XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return p;
  p.width = a.width;
  p.height = a.height;
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      unsigned long px = XGetPixel(image, x, y);
      uint8_t* out = p.at(x, y);
      out[0] = static_cast<uint8_t>(channel(px, image->red_mask));
      out[1] = static_cast<uint8_t>(channel(px, image->green_mask));
      out[2] = static_cast<uint8_t>(channel(px, image->blue_mask));
    }
  XDestroyImage(image);
  return p;
}

void focus(Display* display, ::Window window) {
  // When the window goes away, focus reverts to its parent.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
}

KeyCode keycode(Display* display, KeySym sym) {
  // A keysym that is already on the keyboard is used as it is.
  KeyCode code = XKeysymToKeycode(display, sym);
  if (code) return code;
  int lo, hi, per;
  XDisplayKeycodes(display, &lo, &hi);
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(lo), hi - lo + 1, &per);
  // Otherwise takes the highest keycode with no symbols at all and binds the keysym to it,
  // unshifted and shifted; 0 when no keycode is free.
  for (int c = hi; c >= lo; --c) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && map[(c - lo) * per + i] == NoSymbol;
    if (!empty) continue;
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(display, c, 2, syms, 1);
    XSync(display, False);
    XFree(map);
    // Clients learn of the new mapping from a MappingNotify the server sends
    // them; there is no reply to wait for, so give them a moment.
    std::this_thread::sleep_for(milliseconds(100));
    return static_cast<KeyCode>(c);
  }
  XFree(map);
  return 0;
}

void key(Display* display, KeySym sym, bool press) {
  XTestFakeKeyEvent(display, keycode(display, sym), press, CurrentTime);
  XSync(display, False);
}

void tap(Display* display, KeySym sym) {
  key(display, sym, true);
  key(display, sym, false);
}

void move_pointer(Display* display, int x, int y) {
  // Screen -1 moves the pointer on its current screen.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

void button(Display* display, unsigned number, bool press) {
  XTestFakeButtonEvent(display, number, press, CurrentTime);
  XSync(display, False);
}

// Sends the WM_DELETE_WINDOW request that a window manager sends when the close box is clicked.
void send_close(Display* display, ::Window frame) {
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = frame;
  ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(display, frame, False, NoEventMask, &ev);
  XSync(display, False);
}

}  // namespace x11test
