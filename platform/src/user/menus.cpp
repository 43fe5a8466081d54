// The system menu: one per window, Close plus what the program appends.
#include "user/backend.h"
#include "user/user_state.h"

using namespace user;

namespace {

// A window's system menu handle is its window handle with the low bit set
// (window handles are multiples of four).
HMENU menu_of(HWND hwnd) { return reinterpret_cast<HMENU>(reinterpret_cast<uintptr_t>(hwnd) | 1); }

std::shared_ptr<Window> window_of(HMENU menu) {
  uintptr_t v = reinterpret_cast<uintptr_t>(menu);
  if (!(v & 1)) return nullptr;
  auto w = find_window(reinterpret_cast<HWND>(v & ~uintptr_t{1}));
  if (!w) return nullptr;
  std::lock_guard<std::mutex> lock(w->menu_mutex);
  return w->system_menu_made ? w : nullptr;
}

}  // namespace

namespace user {

UINT track_system_menu(const std::shared_ptr<Window>& w, int x, int y) {
  if (!w->queue->backend) return 0;
  std::vector<MenuItem> items{{MF_STRING, SC_CLOSE, "Close\tAlt+F4"}};
  {
    std::lock_guard<std::mutex> lock(w->menu_mutex);
    items.insert(items.end(), w->system_menu.begin(), w->system_menu.end());
  }
  call_window_proc(w, WM_INITMENU, reinterpret_cast<WPARAM>(menu_of(w->hwnd)), 0);
  return w->queue->backend->popup_menu(*w, items, x, y);
}

}  // namespace user

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(w->menu_mutex);
  if (revert) {
    w->system_menu.clear();
    w->system_menu_made = false;
    return nullptr;
  }
  w->system_menu_made = true;
  return menu_of(hwnd);
}

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  auto w = window_of(menu);
  if (!w) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (flags & MF_POPUP) {  // submenus are not offered
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem item{flags, id, ""};
  if (!(flags & MF_SEPARATOR)) {
    if (!text) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    item.text = text;
  }
  std::lock_guard<std::mutex> lock(w->menu_mutex);
  w->system_menu.push_back(item);
  return TRUE;
}

// Counts Close as the system menu's own item.
int WINAPI GetMenuItemCount(HMENU menu) {
  auto w = window_of(menu);
  if (!w) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  std::lock_guard<std::mutex> lock(w->menu_mutex);
  return 1 + static_cast<int>(w->system_menu.size());
}
