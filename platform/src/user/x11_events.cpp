// X11 events to window messages: keys, mouse, exposures, the window
// manager's close and ping, and moving a window by hand.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstdlib>

#include "user/x11_backend.h"

namespace user::x11 {
namespace {

// The backend data behind a Window, reached through w.native; callers use it only once w.native is
// known to be set, which window_for checks before handle_event and its helpers get here.
NativeWindow& native(Window& w) { return *static_cast<NativeWindow*>(w.native); }

// Builds the MK_ flags of a mouse message. It starts from n.xbuttons, the X buttons handle_button
// tracks, and adds the rest from X's state bits. Example: Button1Mask|ControlMask with MK_XBUTTON1
// held gives MK_XBUTTON1|MK_LBUTTON|MK_CONTROL.
WPARAM mouse_key_state(unsigned state, unsigned xbuttons) {
  WPARAM k = xbuttons;
  if (state & Button1Mask) k |= MK_LBUTTON;
  if (state & Button2Mask) k |= MK_MBUTTON;
  if (state & Button3Mask) k |= MK_RBUTTON;
  if (state & ShiftMask) k |= MK_SHIFT;
  if (state & ControlMask) k |= MK_CONTROL;
  return k;
}

// Appends one message to the thread's input queue, with the event's time and root point in MSG.
// The Shift, Ctrl and Alt (Mod1) state travels beside it, and ch carries the Windows-1252
// character a key press typed, 0 otherwise.
void push(ThreadQueue& q, HWND hwnd, UINT message, WPARAM wp, LPARAM lp, Time time, unsigned state, int x,
          int y, char ch = 0) {
  InputMessage in;
  in.msg = MSG{hwnd, message, wp, lp, static_cast<DWORD>(time), {x, y}};
  in.ch = ch;
  in.shift = (state & ShiftMask) != 0;
  in.control = (state & ControlMask) != 0;
  in.alt = (state & Mod1Mask) != 0;
  q.input.push_back(in);
}

// The casts to short keep negative positions (left of or above the client area) as 16-bit two's
// complement. For example, x = -5 is stored as 0xFFFB in the low word.
LPARAM pack(int x, int y) { return MAKELPARAM(static_cast<short>(x), static_cast<short>(y)); }

}  // namespace

// A linear search of this thread's windows. Both the frame and the client X window lead to the
// same Window, so handlers that care compare against n.client or n.frame themselves. It returns
// nullptr when no window matches, and handle_event then drops the event.
std::shared_ptr<Window> Backend::window_for(ThreadQueue& q, ::Window xw) {
  for (auto& w : q.windows) {
    if (!w->native) continue;
    NativeWindow& n = native(*w);
    if (n.frame == xw || n.client == xw) return w;
  }
  return nullptr;
}

// XPending reports queued events without waiting, so the loop handles everything that has already
// arrived and returns once the queue is empty.
void Backend::pump(ThreadQueue& q) {
  XCall x11_call;
  while (xlib().XPending(display_)) {
    XEvent ev;
    xlib().XNextEvent(display_, &ev);
    handle_event(q, ev);
  }
}

void Backend::handle_event(ThreadQueue& q, XEvent& ev) {
  auto w = window_for(q, ev.xany.window);
  if (!w || w->destroyed) return;
  NativeWindow& n = native(*w);
  switch (ev.type) {
    case Expose:
      // Client exposures become invalid regions. For the frame, only the last exposure of a series
      // (count 0) is acted on, because draw_frame repaints the whole frame at once.
      if (ev.xexpose.window == n.client) {
        invalidate(*w, RECT{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                            ev.xexpose.y + ev.xexpose.height},
                   true);
      } else if (ev.xexpose.count == 0) {
        draw_frame(n);
      }
      break;
    case MapNotify:
      // Focus is set only once the frame is mapped, since X refuses to focus a window that is not
      // viewable. The flag is cleared so that later remaps leave focus alone.
      if (ev.xmap.window == n.frame && n.focus_on_map) {
        n.focus_on_map = false;
        xlib().XSetInputFocus(display_, n.frame, RevertToParent, CurrentTime);
      }
      break;
    case EnterNotify:
      // Mapped under the pointer or entered: either way before the cursor shows here.
      if (ev.xcrossing.window == n.client && n.pending_cursor) {
        if (Cursor c = cursor_for(n.pending_cursor)) xlib().XDefineCursor(display_, n.client, c);
        n.pending_cursor = nullptr;
      }
      break;
    case FocusOut:
      // keys_down_ decides the repeat flag in handle_key. Clearing it means the next press of a
      // key that was released elsewhere counts as a fresh press rather than a repeat.
      for (bool& k : keys_down_) k = false;  // releases elsewhere are not seen
      break;
    case ClientMessage:
      if (ev.xclient.message_type == atoms_.wm_protocols) {
        Atom what = static_cast<Atom>(ev.xclient.data.l[0]);
        if (what == atoms_.wm_delete_window) {
          // As a click on the close box: SC_CLOSE, which DefWindowProcA turns into WM_CLOSE.
          push(q, w->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, CurrentTime, 0, 0, 0);
        } else if (what == atoms_.net_wm_ping) {
          // A _NET_WM_PING is answered by sending the same message back to the root window, which
          // tells the window manager the program still responds.
          XEvent reply = ev;
          reply.xclient.window = RootWindow(display_, screen_);
          xlib().XSendEvent(display_, reply.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
                            &reply);
        }
      }
      break;
    case KeyPress:
    case KeyRelease: handle_key(q, w, ev.xkey); break;
    case ButtonPress:
    case ButtonRelease: handle_button(q, w, ev.xbutton); break;
    case MotionNotify: {
      // Only motion inside the client window becomes WM_MOUSEMOVE. Its lParam is client-relative,
      // while the MSG point is in screen coordinates.
      if (ev.xmotion.window != n.client) break;
      LPARAM lp = pack(ev.xmotion.x, ev.xmotion.y);
      WPARAM wp = mouse_key_state(ev.xmotion.state, n.xbuttons);
      // Like Windows, only the latest position of a run of moves is kept.
      if (!q.input.empty() && q.input.back().msg.message == WM_MOUSEMOVE && q.input.back().msg.hwnd == w->hwnd) {
        // Only an immediately preceding move of the same window is replaced, so a click queued
        // between two moves keeps both of them.
        q.input.pop_back();
      }
      push(q, w->hwnd, WM_MOUSEMOVE, wp, lp, ev.xmotion.time, ev.xmotion.state, ev.xmotion.x_root,
           ev.xmotion.y_root);
      break;
    }
    default: break;
  }
}

void Backend::handle_key(ThreadQueue& q, const std::shared_ptr<Window>& w, XKeyEvent& e) {
  if (!detectable_repeat_) {
    // Held keys: presses without releases between. Asked for at the first
    // key rather than at start, where its three round trips would hold up
    // the first frame; a key repeats only once it has been held a while.
    detectable_repeat_ = true;
    Bool supported;
    xlib().XkbSetDetectableAutoRepeat(display_, True, &supported);
  }
  char text[16];
  KeySym sym = NoSymbol;
  // XLookupString yields the modifier-applied keysym and up to 16 bytes of text. The byte count is
  // passed on to windows_1252_char.
  int len = xlib().XLookupString(&e, text, sizeof text, &sym, nullptr);
  UINT vk = virtual_key(display_, e, sym);
  // A key with no virtual key produces no message at all, neither down nor up.
  if (!vk) return;
  bool press = e.type == KeyPress;
  // With detectable auto-repeat, a held key sends presses without releases. A press of a key
  // already marked down is therefore a repeat. Masking the keycode keeps the index inside the 256
  // entries.
  unsigned code = e.keycode & 0xFF;
  bool repeat = press && keys_down_[code];
  keys_down_[code] = press;
  unsigned state = e.state;
  // X reports modifiers as they were before the event, so a modifier key's own bit is added on
  // press and removed on release. For example, pressing Alt alone sets Mod1Mask and gives
  // WM_SYSKEYDOWN.
  if (vk == VK_MENU) state = press ? state | Mod1Mask : state & ~Mod1Mask;
  if (vk == VK_SHIFT) state = press ? state | ShiftMask : state & ~ShiftMask;
  if (vk == VK_CONTROL) state = press ? state | ControlMask : state & ~ControlMask;
  bool alt = (state & Mod1Mask) != 0;
  // Alt combinations and F10 are system keys; Ctrl+Alt (AltGr) types characters.
  bool sys = (alt && !(state & ControlMask)) || vk == VK_F10;
  UINT message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // The lParam is built as Windows lays it out: repeat count 1, scan code (keycode minus 8) in
  // bits 16-23, extended flag in 24, Alt in 29, previous state in 30, release in 31. Example:
  // releasing keycode 38 without Alt gives 0xC01E0001.
  LPARAM lp = 1 | (static_cast<LPARAM>((e.keycode - 8) & 0xFF) << 16);
  if (extended_key(sym)) lp |= 1 << 24;
  if (alt) lp |= 1 << 29;
  if (!press || repeat) lp |= 1 << 30;
  if (!press) lp |= static_cast<LPARAM>(1u << 31);
  char ch = press ? windows_1252_char(sym, text, len, state) : 0;
  // Narrowing to DWORD keeps only the 32 defined bits, so bit 31 does not sign-extend into a wider
  // LPARAM.
  push(q, w->hwnd, message, vk, static_cast<LPARAM>(static_cast<DWORD>(lp)), e.time, state, e.x_root, e.y_root, ch);
}

void Backend::handle_button(ThreadQueue& q, const std::shared_ptr<Window>& w, XButtonEvent& e) {
  NativeWindow& n = native(*w);
  bool press = e.type == ButtonPress;
  // Buttons 4-7 are wheel notches. 4 and 5 are vertical (up +WHEEL_DELTA, down -), while 7 and 6
  // are horizontal (+ and -). Only the press counts, so one notch gives one message, with screen
  // coordinates in lParam.
  if (e.button >= 4 && e.button <= 7) {
    if (!press) return;
    bool vertical = e.button <= 5;
    short delta = (e.button == 4 || e.button == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
    WPARAM wp = MAKEWPARAM(mouse_key_state(e.state, n.xbuttons), delta);
    push(q, w->hwnd, vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL, wp, pack(e.x_root, e.y_root), e.time, e.state,
         e.x_root, e.y_root);
    return;
  }
  UINT base;     // the button's DOWN message; UP and DBLCLK follow it
  WPARAM extra = 0;
  unsigned mask = 0;
  switch (e.button) {
    case 1: base = WM_LBUTTONDOWN; mask = MK_LBUTTON; break;
    case 2: base = WM_MBUTTONDOWN; mask = MK_MBUTTON; break;
    case 3: base = WM_RBUTTONDOWN; mask = MK_RBUTTON; break;
    case 8: base = WM_XBUTTONDOWN; mask = MK_XBUTTON1; extra = XBUTTON1; break;
    case 9: base = WM_XBUTTONDOWN; mask = MK_XBUTTON2; extra = XBUTTON2; break;
    default: return;
  }
  // xbuttons is updated before mouse_key_state reads it. The X state bits reflect the moment
  // before this press or release, so this button's own flag is set or cleared by hand.
  if (mask & (MK_XBUTTON1 | MK_XBUTTON2)) n.xbuttons = press ? n.xbuttons | mask : n.xbuttons & ~mask;
  WPARAM keys = mouse_key_state(e.state, n.xbuttons);
  keys = press ? keys | mask : keys & ~mask;
  // Events on the frame are shifted into client coordinates. A press at frame (10,40) with the
  // client at (4,30) gives (6,10), and the result is negative over the left or top border.
  int cx = e.window == n.client ? e.x : e.x - n.client_x;
  int cy = e.window == n.client ? e.y : e.y - n.client_y;
  LPARAM screen = pack(e.x_root, e.y_root);
  int hit = HTCLIENT;
  // Only presses ask the window procedure for a hit test. A release on the frame counts as a
  // border release and a release on the client counts as a client release. The window procedure
  // may destroy the window during the hit test, hence the check after it.
  if (press) {
    hit = static_cast<int>(call_window_proc(w, WM_NCHITTEST, 0, screen));
  } else if (e.window != n.client) {
    hit = HTBORDER;
  }
  if (w->destroyed) return;
  // Non-client messages exist only for the left, right and middle buttons, so X buttons over the
  // border are dropped. wParam holds the hit code and lParam the screen point.
  if (hit != HTCLIENT) {
    UINT nc;
    switch (base) {
      case WM_LBUTTONDOWN: nc = press ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP; break;
      case WM_RBUTTONDOWN: nc = press ? WM_NCRBUTTONDOWN : WM_NCRBUTTONUP; break;
      case WM_MBUTTONDOWN: nc = press ? WM_NCMBUTTONDOWN : WM_NCMBUTTONUP; break;
      default: return;
    }
    push(q, w->hwnd, nc, static_cast<WPARAM>(hit), screen, e.time, e.state, e.x_root, e.y_root);
    return;
  }
  // The code relies on the Windows message order DOWN, UP, DBLCLK, so base+1 is the UP message and
  // base+2 the DBLCLK message (e.g. 0x201, 0x202, 0x203 for the left button).
  UINT message = press ? base : base + 1;
  if (press) {
    // A double click needs all of these: CS_DBLCLKS on the class, the same button, timing within
    // GetDoubleClickTime, and a position within half the SM_C?DOUBLECLK size of the last press.
    // Because of last_was_double, a third quick click is a plain DOWN again.
    bool dbl = (w->cls->info.style & CS_DBLCLKS) && !n.last_was_double && n.last_button == e.button &&
               e.time - n.last_press_time <= GetDoubleClickTime() &&
               std::abs(e.x_root - n.last_press_x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(e.y_root - n.last_press_y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) message = base + 2;
    n.last_was_double = dbl;
    n.last_button = e.button;
    n.last_press_time = e.time;
    n.last_press_x = e.x_root;
    n.last_press_y = e.y_root;
  }
  push(q, w->hwnd, message, MAKEWPARAM(keys, extra), pack(cx, cy), e.time, e.state, e.x_root, e.y_root);
}

// With a window manager that offers it, it moves the window; otherwise the
// window follows the pointer until the button is released (Escape puts it back).
void Backend::move_window_loop(Window& w, int screen_x, int screen_y) {
  XCall x11_call;
  if (!w.native) return;
  NativeWindow& n = native(w);
  ::Window root = RootWindow(display_, screen_);
  ::Window child, root_ret;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  // Only the button state matters here; a release before this point means there is nothing to
  // move.
  xlib().XQueryPointer(display_, root, &root_ret, &child, &rx, &ry, &wx, &wy, &mask);
  if (!(mask & Button1Mask)) return;  // released already
  if (wm_supports(atoms_.net_wm_moveresize)) {
    // The pointer grab X took at the press is released so that the window manager can grab the
    // pointer itself. XFlush then sends the request at once instead of at the next wait.
    xlib().XUngrabPointer(display_, CurrentTime);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = n.frame;
    ev.xclient.message_type = atoms_.net_wm_moveresize;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = screen_x;
    ev.xclient.data.l[1] = screen_y;
    ev.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    ev.xclient.data.l[3] = 1;  // button 1
    ev.xclient.data.l[4] = 1;  // asked by a normal application
    xlib().XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    xlib().XFlush(display_);
    return;
  }
  int start_x = 0, start_y = 0;
  // This is the frame's top-left on screen. The window's new place is this start plus the
  // pointer's travel. Example: start (100,50), press (120,60), pointer (150,90) gives (130,80).
  xlib().XTranslateCoordinates(display_, n.frame, root, 0, 0, &start_x, &start_y, &child);
  // If the grab fails, nothing happens and WM_ENTERSIZEMOVE is not sent, so no WM_EXITSIZEMOVE is
  // owed.
  if (xlib().XGrabPointer(display_, n.frame, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                          None, None, CurrentTime) != GrabSuccess) {
    return;
  }
  xlib().XGrabKeyboard(display_, n.frame, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  call_window_proc(find_window(w.hwnd), WM_ENTERSIZEMOVE, 0, 0);
  ThreadQueue& q = *w.queue;
  // The loop ends on release of button 1, on Escape, or when a handled message destroys the
  // window. Presses and key releases are swallowed, while other events go through handle_event so
  // that painting and other windows keep working.
  for (bool moving = true; moving && !w.destroyed;) {
    XEvent ev;
    next_event(&ev);
    switch (ev.type) {
      case MotionNotify:
        xlib().XMoveWindow(display_, n.frame, start_x + ev.xmotion.x_root - screen_x,
                           start_y + ev.xmotion.y_root - screen_y);
        break;
      case ButtonRelease:
        if (ev.xbutton.button == 1) moving = false;
        break;
      case KeyPress:
        if (xlib().XLookupKeysym(&ev.xkey, 0) == XK_Escape) {
          xlib().XMoveWindow(display_, n.frame, start_x, start_y);
          moving = false;
        }
        break;
      case ButtonPress:
      case KeyRelease: break;
      default: handle_event(q, ev); break;
    }
  }
  xlib().XUngrabKeyboard(display_, CurrentTime);
  xlib().XUngrabPointer(display_, CurrentTime);
  xlib().XSync(display_, False);  // input that follows goes to the windows again, not to the finished grab
  // The window procedure may have destroyed the window during the loop, so it is looked up again.
  if (auto alive = find_window(w.hwnd)) call_window_proc(alive, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace user::x11
