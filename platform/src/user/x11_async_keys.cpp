// The keyboard and mouse buttons as the X server holds them now, for
// GetAsyncKeyState: any thread, whichever window has the focus.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <mutex>

#include "user/x11_backend.h"

namespace user {
namespace {

std::mutex connection_mutex;
Display* connection = nullptr;  // opened on first use, kept: a game asks many times a second

// Keys Windows tells apart by side, which the virtual keys of messages do not.
bool sided_key_matches(int vk, KeySym sym) {
  switch (vk) {
    case VK_LSHIFT: return sym == XK_Shift_L;
    case VK_RSHIFT: return sym == XK_Shift_R;
    case VK_LCONTROL: return sym == XK_Control_L;
    case VK_RCONTROL: return sym == XK_Control_R;
    case VK_LMENU: return sym == XK_Alt_L || sym == XK_Meta_L;
    case VK_RMENU: return sym == XK_Alt_R || sym == XK_Meta_R || sym == XK_ISO_Level3_Shift;
    default: return false;
  }
}

bool button_down(int vk, unsigned mask) {
  switch (vk) {
    case VK_LBUTTON: return mask & Button1Mask;
    case VK_MBUTTON: return mask & Button2Mask;
    case VK_RBUTTON: return mask & Button3Mask;
    default: return false;
  }
}

}  // namespace

bool x11_key_down(int vk, bool* down) {
  std::lock_guard<std::mutex> lock(connection_mutex);
  x11::XCall x11_call;
  if (!connection) connection = x11::open_display();
  if (!connection) return false;
  Display* d = connection;
  *down = false;
  if (vk == VK_LBUTTON || vk == VK_MBUTTON || vk == VK_RBUTTON) {
    ::Window root, child;
    int root_x, root_y, x, y;
    unsigned mask = 0;
    xlib().XQueryPointer(d, DefaultRootWindow(d), &root, &child, &root_x, &root_y, &x, &y, &mask);
    *down = button_down(vk, mask);
    return true;
  }
  char keys[32];
  xlib().XQueryKeymap(d, keys);
  for (int code = 8; code < 256 && !*down; ++code) {
    if (!(keys[code / 8] & (1 << (code % 8)))) continue;
    KeySym sym = xlib().XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), 0, 0);
    XKeyEvent e{};
    e.keycode = static_cast<unsigned>(code);
    *down = sided_key_matches(vk, sym) || x11::virtual_key(d, e, sym) == static_cast<UINT>(vk);
  }
  return true;
}

}  // namespace user
