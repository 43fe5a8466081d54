// X11 windows: frame and client windows, their hints for the window manager,
// back buffers in MIT-SHM segments (plain memory and XPutImage otherwise).
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "user/x11_backend.h"

namespace user::x11 {

namespace {

NativeWindow& native(Window& w) { return *static_cast<NativeWindow*>(w.native); }

// Motif window manager hints: which frame parts and functions a window has.
enum : unsigned long {
  kMwmHintsFunctions = 1,
  kMwmHintsDecorations = 2,
  kFuncResize = 2,
  kFuncMove = 4,
  kFuncMinimize = 8,
  kFuncMaximize = 16,
  kFuncClose = 32,
  kDecorBorder = 2,
  kDecorResizeH = 4,
  kDecorTitle = 8,
  kDecorMenu = 16,
  kDecorMinimize = 32,
  kDecorMaximize = 64,
};

bool captioned(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

}  // namespace

Backend::Backend(Display* d) : display_(d), atoms_(d) {
  screen_ = DefaultScreen(d);
  visual_ = DefaultVisual(d, screen_);
  depth_ = DefaultDepth(d, screen_);
  int major, minor;
  Bool pixmaps;
  {
    // The extension library sets up its MIT-SHM record on first use without
    // a lock: two window threads starting together would both make one.
    static std::mutex first_use;
    std::lock_guard<std::mutex> lock(first_use);
    shm_available_ = xlib().XShmQueryVersion(d, &major, &minor, &pixmaps) == True;
  }
}

Backend::~Backend() {
  XCall x11_call;
  for (Cursor c : cursors_) {
    if (c) xlib().XFreeCursor(display_, c);
  }
  xlib().XCloseDisplay(display_);
  clear_error(display_);
}

bool Backend::make_back_buffer(Window& w, NativeWindow& n) {
  int width = std::max(1, w.client_width);
  int height = std::max(1, w.client_height);
  const char* no_shm = getenv("ORVA_X11_NO_SHM");  // forces the XPutImage path (comparisons, remote servers)
  if (shm_available_ && !(no_shm && *no_shm && strcmp(no_shm, "0") != 0)) {
    n.image = xlib().XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr, &n.shm, width, height);
    if (n.image && n.image->bits_per_pixel == 32) {
      n.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(n.image->bytes_per_line) * height, IPC_CREAT | 0600);
      if (n.shm.shmid >= 0) {
        n.shm.shmaddr = static_cast<char*>(shmat(n.shm.shmid, nullptr, 0));
        if (n.shm.shmaddr != reinterpret_cast<char*>(-1)) {
          n.image->data = n.shm.shmaddr;
          n.shm.readOnly = False;
          clear_error(display_);
          Status attached = xlib().XShmAttach(display_, &n.shm);
          xlib().XSync(display_, False);
          shmctl(n.shm.shmid, IPC_RMID, nullptr);  // freed once both sides detach
          if (attached && last_error_code(display_) == 0) {
            n.uses_shm = true;  // a new segment is zero-filled by the system, page by page as touched
            return true;
          }
          shmdt(n.shm.shmaddr);
        } else {
          shmctl(n.shm.shmid, IPC_RMID, nullptr);
        }
      }
    }
    if (n.image) {
      n.image->data = nullptr;
      XDestroyImage(n.image);
      n.image = nullptr;
    }
  }
  int stride = width * 4;
  char* data = static_cast<char*>(calloc(static_cast<size_t>(stride) * height, 1));
  if (!data) return false;
  n.image = xlib().XCreateImage(display_, visual_, depth_, ZPixmap, 0, data, width, height, 32, stride);
  if (!n.image || n.image->bits_per_pixel != 32) {
    if (n.image) {
      n.image->data = nullptr;
      XDestroyImage(n.image);
      n.image = nullptr;
    }
    free(data);
    return false;
  }
  return true;
}

void Backend::free_back_buffer(NativeWindow& n) {
  if (!n.image) return;
  if (n.uses_shm) {
    xlib().XShmDetach(display_, &n.shm);
    xlib().XSync(display_, False);
    shmdt(n.shm.shmaddr);
  } else {
    free(n.image->data);
  }
  n.image->data = nullptr;
  XDestroyImage(n.image);
  n.image = nullptr;
}

void Backend::set_hints(Window& w, NativeWindow& n) {
  DWORD style = w.style;
  std::string utf8 = utf8_from_1252(w.title);
  // WM_NAME is Latin-1, which Windows-1252 matches outside 0x80-0x9F.
  xlib().XStoreName(display_, n.frame, w.title.c_str());
  xlib().XChangeProperty(display_, n.frame, atoms_.net_wm_name, atoms_.utf8_string, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  XClassHint class_hint;
  std::string res_name = "orva";
  std::string res_class = w.cls->name;
  class_hint.res_name = res_name.data();
  class_hint.res_class = res_class.data();
  xlib().XSetClassHint(display_, n.frame, &class_hint);

  // The size the frame was made with (asking the server costs a round trip).
  const int frame_width = std::max(1, w.client_width) + 2 * n.client_x;
  const int frame_height = std::max(1, w.client_height) + 2 * n.client_y;
  XSizeHints* size = xlib().XAllocSizeHints();
  size->flags = PPosition | USPosition | PWinGravity;
  size->x = w.outer_x;
  size->y = w.outer_y;
  size->win_gravity = NorthWestGravity;  // the arguments place the outer frame
  if (!(style & WS_THICKFRAME)) {
    size->flags |= PMinSize | PMaxSize;
    size->min_width = size->max_width = frame_width;
    size->min_height = size->max_height = frame_height;
  }
  XWMHints* wm = xlib().XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  xlib().XSetWMProperties(display_, n.frame, nullptr, nullptr, nullptr, 0, size, wm, nullptr);
  xlib().XFree(size);
  xlib().XFree(wm);

  Atom protocols[2] = {atoms_.wm_delete_window, atoms_.net_wm_ping};
  xlib().XSetWMProtocols(display_, n.frame, protocols, 2);
  long pid = getpid();
  xlib().XChangeProperty(display_, n.frame, atoms_.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(&pid), 1);
  Atom type = atoms_.net_wm_window_type_normal;
  xlib().XChangeProperty(display_, n.frame, atoms_.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(&type), 1);

  unsigned long motif[5] = {kMwmHintsFunctions | kMwmHintsDecorations, kFuncMove | kFuncClose, 0, 0, 0};
  if (style & WS_MINIMIZEBOX) motif[1] |= kFuncMinimize;
  if (style & WS_MAXIMIZEBOX) motif[1] |= kFuncMaximize;
  if (style & WS_THICKFRAME) motif[1] |= kFuncResize;
  if (captioned(style)) {
    motif[2] = kDecorBorder | kDecorTitle;
    if (style & WS_SYSMENU) motif[2] |= kDecorMenu;
    if (style & WS_MINIMIZEBOX) motif[2] |= kDecorMinimize;
    if (style & WS_MAXIMIZEBOX) motif[2] |= kDecorMaximize;
    if (style & WS_THICKFRAME) motif[2] |= kDecorResizeH;
  }  // otherwise no decorations: the window draws its own thin frame
  xlib().XChangeProperty(display_, n.frame, atoms_.motif_wm_hints, atoms_.motif_wm_hints, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(motif), 5);
}

// A captioned window gets its caption and frame from the window manager, so
// the frame window is exactly the client area; any other window draws its
// frame itself, around the client window.
bool Backend::create_window(Window& w) {
  XCall x11_call;
  auto* n = new NativeWindow;
  w.native = n;
  int fx = 0, fy = 0, cap = 0;
  if (!captioned(w.style)) nonclient_insets(w.style, &fx, &fy, &cap);
  n->client_x = fx;
  n->client_y = fy;
  int cw = std::max(1, w.client_width);
  int ch = std::max(1, w.client_height);
  ::Window root = RootWindow(display_, screen_);
  XSetWindowAttributes a{};
  a.background_pixel = kFrameBackgroundColour;
  a.event_mask = StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask |
                 FocusChangeMask | ExposureMask;
  n->frame = xlib().XCreateWindow(display_, root, w.outer_x, w.outer_y, cw + 2 * fx, ch + 2 * fy, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  XSetWindowAttributes c{};
  c.background_pixel = BlackPixel(display_, screen_);  // the new back buffer's colour; see black_background
  c.bit_gravity = NorthWestGravity;
  c.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | EnterWindowMask;
  n->client = xlib().XCreateWindow(display_, n->frame, fx, fy, cw, ch, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel | CWBitGravity | CWEventMask, &c);
  n->gc = xlib().XCreateGC(display_, n->client, 0, nullptr);
  set_hints(w, *n);
  n->pending_cursor = w.cls->info.hCursor;
  xlib().XMapWindow(display_, n->client);
  if (!make_back_buffer(w, *n)) {
    destroy_window(w);
    return false;
  }
  w.pixels = n->image->data;
  w.stride = n->image->bytes_per_line;
  w.pixels_zero = std::make_shared<std::atomic<bool>>(true);  // a new segment, or calloc's
  xlib().XFlush(display_);
  return true;
}

// A raised edge, light above and left, dark below and right, as a dialog
// frame looks on Windows.
void Backend::draw_frame(NativeWindow& n) {
  if (n.client_x == 0 && n.client_y == 0) return;
  XWindowAttributes a;
  if (!xlib().XGetWindowAttributes(display_, n.frame, &a)) return;
  int w = a.width - 1, h = a.height - 1;
  for (int i = 0; i < 2 && i < n.client_x; ++i) {
    xlib().XSetForeground(display_, n.gc, kRaisedLight[i]);
    xlib().XDrawLine(display_, n.frame, n.gc, i, i, w - i, i);
    xlib().XDrawLine(display_, n.frame, n.gc, i, i, i, h - i);
    xlib().XSetForeground(display_, n.gc, kRaisedDark[i]);
    xlib().XDrawLine(display_, n.frame, n.gc, i, h - i, w - i, h - i);
    xlib().XDrawLine(display_, n.frame, n.gc, w - i, i, w - i, h - i);
  }
}

void Backend::destroy_window(Window& w) {
  XCall x11_call;
  if (!w.native) return;
  NativeWindow& n = native(w);
  w.pixels = nullptr;
  free_back_buffer(n);
  if (n.gc) xlib().XFreeGC(display_, n.gc);
  xlib().XDestroyWindow(display_, n.frame);
  xlib().XSync(display_, False);  // off the screen when DestroyWindow returns
  delete &n;
  w.native = nullptr;
}

void Backend::show_window(Window& w, int cmd) {
  XCall x11_call;
  NativeWindow& n = native(w);
  switch (cmd) {
    case SW_HIDE: xlib().XWithdrawWindow(display_, n.frame, screen_); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      xlib().XMapWindow(display_, n.frame);
      xlib().XIconifyWindow(display_, n.frame, screen_);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: xlib().XMapWindow(display_, n.frame); break;
    default:
      n.focus_on_map = true;  // the keyboard goes to it once it is on screen
      xlib().XMapRaised(display_, n.frame);
      break;
  }
  xlib().XFlush(display_);
  if (cmd != SW_HIDE && !w.visible) await_first_exposure(w);
}

// As on Windows, a window shown is on screen when ShowWindow returns: the
// server's exposure of the new window joins the update region now, so the
// next UpdateWindow paints once and no late repaint follows.
void Backend::await_first_exposure(Window& w) {
  NativeWindow& n = native(w);
  ThreadQueue& q = *w.queue;
  DWORD deadline = message_time() + 1000;
  for (;;) {
    XEvent ev;
    if (xlib().XCheckTypedWindowEvent(display_, n.client, Expose, &ev)) {
      handle_event(q, ev);
      if (ev.xexpose.count == 0) return;
      continue;
    }
    DWORD now = message_time();
    if (static_cast<int32_t>(deadline - now) <= 0) return;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    poll(&fd, 1, std::min(20, static_cast<int>(deadline - now)));  // short: another thread may read it for us
  }
}

void Backend::push_pixels(Window& w, const std::vector<RECT>& rects) {
  XCall x11_call;
  if (!w.native) return;
  NativeWindow& n = native(w);
  if (n.black_background.load()) {
    // The screen shows the black background wherever it was exposed, which
    // is all an untouched back buffer holds.
    if (w.pixels_zero && w.pixels_zero->load(std::memory_order_relaxed)) return;
    if (n.black_background.exchange(false)) xlib().XSetWindowBackgroundPixmap(display_, n.client, None);
  }
  for (const RECT& r0 : rects) {
    int left = std::max<int>(0, r0.left), top = std::max<int>(0, r0.top);
    int right = std::min<int>(n.image->width, r0.right), bottom = std::min<int>(n.image->height, r0.bottom);
    if (left >= right || top >= bottom) continue;
    if (n.uses_shm) {
      xlib().XShmPutImage(display_, n.client, n.gc, n.image, left, top, left, top, right - left, bottom - top, False);
    } else {
      xlib().XPutImage(display_, n.client, n.gc, n.image, left, top, left, top, right - left, bottom - top);
    }
  }
  // The server reads a shared segment after the request; waiting for it keeps
  // later drawing from showing half-copied. It also means the pixels are on
  // screen when the call returns.
  xlib().XSync(display_, False);
  // Another thread's sync may have read the owner's events into Xlib's queue,
  // where its poll would not see them.
  if (current_queue_if_any() != w.queue.get()) w.queue->wake();
}

int Backend::prepare_wait() {
  XCall x11_call;
  xlib().XFlush(display_);
  if (xlib().XPending(display_) > 0) return -2;
  return ConnectionNumber(display_);
}

void Backend::next_event(XEvent* ev) {
  ThreadQueue* q = current_queue_if_any();
  while (!xlib().XPending(display_)) {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {q ? q->wake_fd : -1, POLLIN, 0}};
    {
      XCall::Pause waiting;
      poll_for_queue(q, fds, q ? 2 : 1);
    }
    if (q) {
      q->drain_wake();
      dispatch_sent_messages(*q);
    }
  }
  xlib().XNextEvent(display_, ev);
}

POINT Backend::client_origin(Window& w) {
  XCall x11_call;
  if (!w.native) return POINT{0, 0};
  int x = 0, y = 0;
  ::Window child;
  xlib().XTranslateCoordinates(display_, native(w).client, RootWindow(display_, screen_), 0, 0, &x, &y, &child);
  return POINT{x, y};
}

void Backend::minimize(Window& w) {
  XCall x11_call;
  if (w.native) xlib().XIconifyWindow(display_, native(w).frame, screen_);
  xlib().XFlush(display_);
}

Cursor Backend::cursor_for(HCURSOR c) {
  struct Shape {
    LPCSTR id;
    unsigned font_shape;
  };
  static const Shape shapes[] = {{IDC_ARROW, XC_left_ptr},           {IDC_IBEAM, XC_xterm},
                                 {IDC_WAIT, XC_watch},               {IDC_CROSS, XC_crosshair},
                                 {IDC_UPARROW, XC_sb_up_arrow},      {IDC_SIZENWSE, XC_bottom_right_corner},
                                 {IDC_SIZENESW, XC_bottom_left_corner}, {IDC_SIZEWE, XC_sb_h_double_arrow},
                                 {IDC_SIZENS, XC_sb_v_double_arrow}, {IDC_SIZEALL, XC_fleur},
                                 {IDC_NO, XC_X_cursor},              {IDC_HAND, XC_hand2},
                                 {IDC_APPSTARTING, XC_watch},        {IDC_HELP, XC_question_arrow}};
  static_assert(sizeof shapes / sizeof shapes[0] <= sizeof cursors_ / sizeof cursors_[0]);
  for (size_t i = 0; i < sizeof shapes / sizeof shapes[0]; ++i) {
    if (reinterpret_cast<HCURSOR>(const_cast<LPSTR>(shapes[i].id)) != c) continue;
    if (!cursors_[i]) cursors_[i] = xlib().XCreateFontCursor(display_, shapes[i].font_shape);
    return cursors_[i];
  }
  return None;
}

void Backend::set_cursor(Window& w, HCURSOR cursor) {
  XCall x11_call;
  if (!w.native) return;
  native(w).pending_cursor = nullptr;  // the program's choice stands
  Cursor c = cursor_for(cursor);
  if (c) {
    xlib().XDefineCursor(display_, native(w).client, c);
  } else {
    xlib().XUndefineCursor(display_, native(w).client);
  }
  xlib().XFlush(display_);
}

bool Backend::wm_supports(Atom a) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (xlib().XGetWindowProperty(display_, RootWindow(display_, screen_), atoms_.net_supported, 0, 4096, False, XA_ATOM,
                                &type, &format, &count, &after, &data) == Success &&
      data) {
    Atom* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == a;
    xlib().XFree(data);
  }
  return found;
}

}  // namespace user::x11
