// DefWindowProcA: the default answers, painting, hit tests, closing, moving
// and the keyboard ways into the system menu.
#include "user/backend.h"
#include "user/user_state.h"

using namespace user;

namespace {

// Answers the class background brush. Values 1 to 31 are read as a system colour index plus one
// and become a new solid brush, which *owned marks for the caller to delete. Zero or any larger
// handle is answered as it is and is not owned. Example: COLOR_WINDOW + 1 gives a white brush.
HBRUSH class_brush(const Window& w, bool* owned) {
  *owned = false;
  HBRUSH b = w.cls->info.hbrBackground;
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  if (v == 0 || v > 31) return b;
  // COLOR_x + 1: a system colour.
  COLORREF c;
  switch (v - 1) {
    case COLOR_WINDOW: c = RGB(255, 255, 255); break;
    case COLOR_WINDOWTEXT:
    case COLOR_WINDOWFRAME:
    case COLOR_MENUTEXT: c = RGB(0, 0, 0); break;
    // Every other system colour index falls back to light grey.
    default: c = RGB(240, 240, 240); break;
  }
  *owned = true;
  return CreateSolidBrush(c);
}

// lp holds screen coordinates, made relative to the client origin so that points above the client
// area have negative y. Example: with cap 20 and fy 4, y of -5 answers HTCAPTION and y of -22
// answers HTBORDER. Without a backend there is no origin to compare with, so every point is
// HTNOWHERE.
int hit_test(const std::shared_ptr<Window>& w, LPARAM lp) {
  if (!w->queue->backend) return HTNOWHERE;
  POINT origin = w->queue->backend->client_origin(*w);
  int x = GET_X_LPARAM(lp) - origin.x;
  int y = GET_Y_LPARAM(lp) - origin.y;
  if (x >= 0 && y >= 0 && x < w->client_width && y < w->client_height) return HTCLIENT;
  int fx, fy, cap;
  nonclient_insets(w->style, &fx, &fy, &cap);
  if (x >= -fx && x < w->client_width + fx && y >= -fy - cap && y < w->client_height + fy) {
    return y < 0 && y >= -cap ? HTCAPTION : HTBORDER;
  }
  return HTNOWHERE;
}

// Posted, so the chosen command is handled after this call has returned; a zero id posts nothing.
void open_system_menu(const std::shared_ptr<Window>& w, int x, int y) {
  UINT id = track_system_menu(w, x, y);
  if (id) PostMessageA(w->hwnd, WM_SYSCOMMAND, id, 0);
}

// Keyboard openings have no pointer position, so the menu opens at the client area's top-left, or
// at 0,0 without a backend.
void open_system_menu_at_window(const std::shared_ptr<Window>& w) {
  POINT origin = w->queue->backend ? w->queue->backend->client_origin(*w) : POINT{0, 0};
  open_system_menu(w, origin.x, origin.y);
}

// Bit 29 of a key message's lParam is the context code, set while Alt is held.
bool alt_held(LPARAM lp) { return (lp & (1 << 29)) != 0; }

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    // An empty BeginPaint/EndPaint pair, so a window that does not paint still ends its paint
    // cycle.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    // wp is the DC to erase, and only its clip box is filled; 1 (erased) is answered only when
    // there was a brush.
    case WM_ERASEBKGND: {
      bool owned;
      HBRUSH brush = class_brush(*w, &owned);
      if (!brush) return 0;
      RECT r;
      GetClipBox(reinterpret_cast<HDC>(wp), &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, brush);
      if (owned) DeleteObject(brush);
      return 1;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCHITTEST: return hit_test(w, lp);
    case WM_NCLBUTTONDOWN:
      // A press on the caption starts a move from the press's screen point, passed on in lp.
      if (wp == HTCAPTION) SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off, so the SC_MOVE | HTCAPTION sent
      // above still matches SC_MOVE.
      switch (wp & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MOVE:
          if (w->queue->backend) w->queue->backend->move_window_loop(*w, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
          break;
        case SC_MINIMIZE:
          if (w->queue->backend) w->queue->backend->minimize(*w);
          break;
        case SC_KEYMENU:
          // Only Space opens the system menu; other SC_KEYMENU values do nothing.
          if (lp == ' ') open_system_menu_at_window(w);
          break;
        case SC_MOUSEMENU: open_system_menu(w, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); break;
        default: break;
      }
      return 0;
    case WM_SYSCHAR:
      if (wp == ' ' && alt_held(lp)) SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
      return 0;
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      // Alt+F4 goes through SC_CLOSE, so a program handling WM_SYSCOMMAND can refuse it. Shift+F10
      // and the Menu key send lp -1, which WM_CONTEXTMENU below reads as a keyboard request.
      if (wp == VK_F4 && alt_held(lp)) {
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if ((wp == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) || wp == VK_APPS) {
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
      }
      return 0;
    // With no menu bar and no child windows, a context menu request (Shift+F10,
    // the Menu key) opens the system menu.
    case WM_CONTEXTMENU:
      if (lp == -1) {
        open_system_menu_at_window(w);
      } else {
        open_system_menu(w, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      }
      return 0;
    case WM_SETCURSOR:
      if (w->queue->backend && w->cls->info.hCursor) w->queue->backend->set_cursor(*w, w->cls->info.hCursor);
      // The class cursor is set only when the class has one and a backend exists; TRUE is answered
      // either way.
      return TRUE;
    default: return 0;
  }
}
