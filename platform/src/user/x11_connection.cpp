// X11 connections: one per window thread, thread-safe Xlib, errors that are
// recorded rather than fatal.
#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include "user/x11_backend.h"

namespace user::x11 {
namespace {

std::mutex errors_mutex;
std::unordered_map<Display*, int>& errors() {
  static auto* m = new std::unordered_map<Display*, int>;
  return *m;
}

int record_error(Display* d, XErrorEvent* e) {
  std::lock_guard<std::mutex> lock(errors_mutex);
  errors()[d] = e->error_code;
  return 0;
}

}  // namespace

Display* open_display() {
  const char* name = getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  // Xlib is loaded here, when a program first needs the server.
  if (!libs::xlib_library()) return nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    install_exit_gate();
    xlib().XInitThreads();
    xlib().XSetErrorHandler(record_error);
  });
  XCall x11_call;
  // A busy server now and then turns a connection away; a few quick retries
  // keep that from failing a window, while a display that is not there
  // still fails within a fraction of a second.
  for (int attempt = 0;; ++attempt) {
    if (Display* d = xlib().XOpenDisplay(name)) return d;
    if (attempt == 4) return nullptr;
    usleep(20000);
  }
}

int last_error_code(Display* d) {
  std::lock_guard<std::mutex> lock(errors_mutex);
  auto it = errors().find(d);
  return it == errors().end() ? 0 : it->second;
}

void clear_error(Display* d) {
  std::lock_guard<std::mutex> lock(errors_mutex);
  errors().erase(d);
}

Atoms::Atoms(Display* d) {
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "_NET_WM_PING",
                         "_NET_WM_NAME",
                         "UTF8_STRING",
                         "_MOTIF_WM_HINTS",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_MOVERESIZE",
                         "_NET_SUPPORTED",
                         "_NET_WM_PID",
                         // Not used here: XSetWMProperties interns it, and
                         // finds it in Xlib's cache instead of asking the server.
                         "WM_LOCALE_NAME"};
  Atom a[13];
  xlib().XInternAtoms(d, const_cast<char**>(names), 13, False, a);
  wm_protocols = a[0];
  wm_delete_window = a[1];
  net_wm_ping = a[2];
  net_wm_name = a[3];
  utf8_string = a[4];
  motif_wm_hints = a[5];
  net_wm_window_type = a[6];
  net_wm_window_type_normal = a[7];
  net_wm_window_type_dialog = a[8];
  net_wm_moveresize = a[9];
  net_supported = a[10];
  net_wm_pid = a[11];
}

}  // namespace user::x11

namespace user {

std::unique_ptr<ThreadBackend> x11_open_backend() {
  x11::XCall x11_call;
  Display* d = x11::open_display();
  if (!d) return nullptr;
  return std::make_unique<x11::Backend>(d);
}

bool x11_screen_size(int* width, int* height) {
  x11::XCall x11_call;
  Display* d = x11::open_display();
  if (!d) return false;
  Screen* s = DefaultScreenOfDisplay(d);
  *width = WidthOfScreen(s);
  *height = HeightOfScreen(s);
  xlib().XCloseDisplay(d);
  x11::clear_error(d);
  return true;
}

}  // namespace user
