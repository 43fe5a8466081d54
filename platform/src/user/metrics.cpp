// GetSystemMetrics: the screen from the display, the rest fixed at the values
// of a Windows desktop at 96 dots per inch.
#include <mutex>

#include "gdi/gdi_backend.h"
#include "user/backend.h"
#include "user/user_state.h"

namespace {

// The screen size is asked once the first time a display answers.
bool screen_size(int* w, int* h) {
  static std::mutex mutex;
  static bool known = false;
  static int width = 0, height = 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (!known && user::backend_screen_size(&width, &height)) {
    known = true;
    gdi_set_screen_size(width, height);
  }
  *w = width;
  *h = height;
  return known;
}

}  // namespace

// Without a display the screen metrics answer 0, the documented failure value.
int WINAPI GetSystemMetrics(int index) {
  int sw, sh;
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED: screen_size(&sw, &sh); return sw;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED: screen_size(&sw, &sh); return sh;
    case SM_CYFULLSCREEN: screen_size(&sw, &sh); return sh > 23 ? sh - 23 : 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CYSMCAPTION: return 23;
    case SM_CXSIZE: return 36;
    case SM_CYSIZE: return 22;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 5;
    default: return 0;
  }
}

UINT WINAPI GetDoubleClickTime(void) { return 500; }
