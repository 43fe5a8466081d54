// Windows: creation with the frame sizes of their style, destruction, window
// longs, client size and visibility.
#include <unistd.h>

#include <algorithm>

#include "user/backend.h"
#include "user/user_state.h"

namespace user {

void push_window_pixels(Window& w, const std::vector<RECT>& rects) {
  std::lock_guard<std::mutex> hold(w.native_mutex);
  // Not destroyed: the owner has not reached release_window, so its queue's
  // backend (dropped only after every window is released) is still there.
  if (w.destroyed || !w.visible || !w.queue->backend) return;
  w.queue->backend->push_pixels(w, rects);
}

void nonclient_insets(DWORD style, int* frame_x, int* frame_y, int* caption) {
  *caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  if (style & WS_THICKFRAME) {
    *frame_x = GetSystemMetrics(SM_CXFRAME);
    *frame_y = GetSystemMetrics(SM_CYFRAME);
  } else if (style & WS_DLGFRAME) {  // also part of WS_CAPTION
    *frame_x = GetSystemMetrics(SM_CXDLGFRAME);
    *frame_y = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    *frame_x = GetSystemMetrics(SM_CXBORDER);
    *frame_y = GetSystemMetrics(SM_CYBORDER);
  } else {
    *frame_x = *frame_y = 0;
  }
}

void release_window(const std::shared_ptr<Window>& w) {
  ThreadQueue& q = *w->queue;
  {
    std::lock_guard<std::mutex> hold(w->native_mutex);  // waits for a push in progress
    w->destroyed = true;
    w->visible = false;
    w->dc_hooks_alive = false;
    if (q.backend) q.backend->destroy_window(*w);
  }
  unregister_window(w->hwnd);
  auto& list = q.windows;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  // Input already queued for the window is dropped with it.
  for (auto it = q.input.begin(); it != q.input.end();) {
    it = it->msg.hwnd == w->hwnd ? q.input.erase(it) : it + 1;
  }
}

}  // namespace user

using namespace user;

namespace {

// Windows treats every top-level window that is not a popup as captioned.
DWORD effective_style(DWORD style) {
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  return style;
}

// A window's thread is the only one that may act on its native window.
std::shared_ptr<Window> own_window(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (w->queue.get() != current_queue_if_any()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return w;
}

}  // namespace

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fx, fy, cap;
  nonclient_insets(style, &fx, &fy, &cap);
  rect->left -= fx;
  rect->right += fx;
  rect->top -= fy + cap;
  rect->bottom += fy;
  return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (parent || (style & WS_CHILD)) {  // only top-level windows are offered
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto cls = find_class(class_name);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  install_window_dc_hooks();
  auto q = current_queue();
  if (!q->backend) {
    q->backend = open_backend();
    if (!q->backend) {
      SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return nullptr;
    }
  }
  style = effective_style(style);
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  auto w = std::make_shared<Window>();
  w->hwnd = next_window_handle();
  w->queue = q;
  w->cls = cls;
  w->wndproc = cls->info.lpfnWndProc;
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->title = title ? title : "";
  w->instance = instance;
  w->id = reinterpret_cast<LONG_PTR>(menu);
  w->extra.assign((cls->info.cbWndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
  int fx, fy, cap;
  nonclient_insets(style, &fx, &fy, &cap);
  w->client_width = std::max(0, width - 2 * fx);
  w->client_height = std::max(0, height - 2 * fy - cap);
  w->outer_x = x;
  w->outer_y = y;
  if (!q->backend->create_window(*w)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  register_window(w);
  q->windows.push_back(w);

  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title,
                   IS_INTRESOURCE(class_name) ? nullptr : class_name, ex_style};
  if (!call_window_proc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      call_window_proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(w->hwnd);
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(w->hwnd, SW_SHOW);
  return w->hwnd;
}

// Only the thread that made a window may destroy it, as on Windows.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  auto w = own_window(hwnd);
  if (!w) return FALSE;
  if (w->destroyed.exchange(true)) return TRUE;  // already on its way out
  if (w->visible) w->queue->backend->show_window(*w, SW_HIDE);
  w->visible = false;
  call_window_proc(w, WM_DESTROY, 0, 0);
  call_window_proc(w, WM_NCDESTROY, 0, 0);
  release_window(w);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return find_window(hwnd) ? TRUE : FALSE; }

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_USERDATA: return w->userdata.load();
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->wndproc.load());
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style.load() | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style.load());
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_ID: return w->id;
    case GWLP_HWNDPARENT: return 0;
    default: break;
  }
  if (index >= 0 && index % sizeof(LONG_PTR) == 0 && static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size()) {
    std::lock_guard<std::mutex> lock(w->paint_mutex);
    return w->extra[index / sizeof(LONG_PTR)];
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// A previous value of 0 returns 0 and leaves the last error alone, so callers
// tell success by clearing it first (as documented).
LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_USERDATA: return w->userdata.exchange(value);
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(w->wndproc.exchange(reinterpret_cast<WNDPROC>(value)));
    case GWLP_ID: {
      std::lock_guard<std::mutex> lock(w->paint_mutex);
      LONG_PTR old = w->id;
      w->id = value;
      return old;
    }
    default: break;
  }
  if (index >= 0 && index % sizeof(LONG_PTR) == 0 && static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size()) {
    std::lock_guard<std::mutex> lock(w->paint_mutex);
    LONG_PTR old = w->extra[index / sizeof(LONG_PTR)];
    w->extra[index / sizeof(LONG_PTR)] = value;
    return old;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (pid) *pid = static_cast<DWORD>(getpid());
  return w->queue->thread_id;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  auto w = find_window(hwnd);
  if (!w || !rect) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{0, 0, w->client_width, w->client_height};
  return TRUE;
}

// Answers whether the window was visible before. A window shown for the
// first time (or again) is wholly invalid, so its first WM_PAINT covers it.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  auto w = own_window(hwnd);
  if (!w) return FALSE;
  bool was_visible = w->visible.load();
  bool show = cmd != SW_HIDE;
  if (show != was_visible) call_window_proc(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  w->queue->backend->show_window(*w, cmd);
  w->visible = show;
  if (show && !was_visible) invalidate(*w, RECT{0, 0, w->client_width, w->client_height}, true);
  return was_visible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  auto w = find_window(hwnd);
  return w && w->visible ? TRUE : FALSE;
}
