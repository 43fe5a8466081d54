// MessageBoxA on X11: a small dialog window with the text and the buttons of
// the box's type, on a connection of its own so any thread may show one.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>

#include "user/x11_backend.h"

namespace user {
namespace {

struct Button {
  const char* label;
  int result;
};

std::vector<Button> buttons_for(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"Yes", IDYES}, {"No", IDNO}};
    case MB_RETRYCANCEL: return {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default: return {{"OK", IDOK}};
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n') {
      out.emplace_back();
    } else if (c != '\r') {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace

// Escape and the window manager's close answer Cancel where the box has one
// (OK for a plain OK box) and are ignored otherwise, as on Windows.
bool backend_message_box(const std::string& title, const std::string& text, UINT type, int* result) {
  x11::XCall x11_call;
  Display* d = x11::open_display();
  if (!d) return false;
  x11::Atoms atoms(d);
  int screen = DefaultScreen(d);
  XFontStruct* font = XLoadQueryFont(d, "fixed");
  auto width_of = [&](const std::string& s) {
    return font ? XTextWidth(font, s.c_str(), static_cast<int>(s.size())) : static_cast<int>(s.size()) * 6;
  };
  int line = font ? font->ascent + font->descent + 2 : 14;
  int ascent = font ? font->ascent : 10;
  std::vector<std::string> lines = lines_of(text);
  std::vector<Button> buttons = buttons_for(type);
  int cancel = -1;
  for (auto& b : buttons) {
    if (b.result == IDCANCEL) cancel = IDCANCEL;
  }
  if ((type & MB_TYPEMASK) == MB_OK) cancel = IDOK;
  int focus = std::min<int>(static_cast<int>(buttons.size()) - 1, static_cast<int>((type >> 8) & 0x3));

  const int margin = 16, bw = 80, bh = 26, gap = 10;
  int text_w = 0;
  for (auto& l : lines) text_w = std::max(text_w, width_of(l));
  int buttons_w = static_cast<int>(buttons.size()) * (bw + gap) - gap;
  int width = std::max(text_w, buttons_w) + 2 * margin;
  width = std::max(width, 200);
  int height = margin + static_cast<int>(lines.size()) * line + margin + bh + margin;
  int x = (DisplayWidth(d, screen) - width) / 2, y = (DisplayHeight(d, screen) - height) / 2;

  XSetWindowAttributes a{};
  a.background_pixel = 0xF0F0F0;
  a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  ::Window win = XCreateWindow(d, RootWindow(d, screen), x, y, width, height, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixel | CWEventMask, &a);
  XStoreName(d, win, title.c_str());
  std::string utf8 = x11::utf8_from_1252(title);
  XChangeProperty(d, win, atoms.net_wm_name, atoms.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  Atom type_atom = atoms.net_wm_window_type_dialog;
  XChangeProperty(d, win, atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type_atom), 1);
  XSetWMProtocols(d, win, &atoms.wm_delete_window, 1);
  XSizeHints* size = XAllocSizeHints();
  size->flags = PMinSize | PMaxSize | PPosition;
  size->x = x;
  size->y = y;
  size->min_width = size->max_width = width;
  size->min_height = size->max_height = height;
  XSetWMNormalHints(d, win, size);
  XFree(size);
  GC gc = XCreateGC(d, win, 0, nullptr);
  if (font) XSetFont(d, gc, font->fid);
  XMapRaised(d, win);

  int buttons_left = (width - buttons_w) / 2, buttons_top = height - margin - bh;
  auto draw = [&] {
    XClearWindow(d, win);
    XSetForeground(d, gc, 0x000000);
    for (size_t i = 0; i < lines.size(); ++i) {
      XDrawString(d, win, gc, margin, margin + static_cast<int>(i) * line + ascent, lines[i].c_str(),
                  static_cast<int>(lines[i].size()));
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
      int bx = buttons_left + static_cast<int>(i) * (bw + gap);
      XSetForeground(d, gc, 0xE1E1E1);
      XFillRectangle(d, win, gc, bx, buttons_top, bw, bh);
      XSetForeground(d, gc, static_cast<int>(i) == focus ? 0x0078D7 : 0xADADAD);
      XDrawRectangle(d, win, gc, bx, buttons_top, bw - 1, bh - 1);
      XSetForeground(d, gc, 0x000000);
      std::string label = buttons[i].label;
      XDrawString(d, win, gc, bx + (bw - width_of(label)) / 2, buttons_top + (bh - line) / 2 + ascent + 1,
                  label.c_str(), static_cast<int>(label.size()));
    }
    XFlush(d);
  };
  auto button_at = [&](int px, int py) {
    if (py < buttons_top || py >= buttons_top + bh) return -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
      int bx = buttons_left + static_cast<int>(i) * (bw + gap);
      if (px >= bx && px < bx + bw) return static_cast<int>(i);
    }
    return -1;
  };

  ThreadQueue* q = current_queue_if_any();
  int answer = 0;
  while (!answer) {
    while (!XPending(d)) {
      XFlush(d);
      pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {q ? q->wake_fd : -1, POLLIN, 0}};
      {
        x11::XCall::Pause waiting;
        poll_for_queue(q, fds, q ? 2 : 1);
      }
      if (q) {
        q->drain_wake();
        dispatch_sent_messages(*q);  // other threads waiting on this one are answered meanwhile
      }
    }
    XEvent ev;
    XNextEvent(d, &ev);
    switch (ev.type) {
      case MapNotify: XSetInputFocus(d, win, RevertToParent, CurrentTime); break;
      case Expose:
        if (ev.xexpose.count == 0) draw();
        break;
      case ButtonRelease: {
        int b = button_at(ev.xbutton.x, ev.xbutton.y);
        if (b >= 0) answer = buttons[b].result;
        break;
      }
      case KeyPress: {
        KeySym sym = XLookupKeysym(&ev.xkey, 0);
        int n = static_cast<int>(buttons.size());
        if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
          answer = buttons[focus].result;
        } else if (sym == XK_Escape) {
          if (cancel > 0) answer = cancel;
        } else if (sym == XK_Left || sym == XK_ISO_Left_Tab) {
          focus = (focus + n - 1) % n;
          draw();
        } else if (sym == XK_Right || sym == XK_Tab) {
          focus = (focus + 1) % n;
          draw();
        }
        break;
      }
      case ClientMessage:
        if (ev.xclient.message_type == atoms.wm_protocols &&
            static_cast<Atom>(ev.xclient.data.l[0]) == atoms.wm_delete_window && cancel > 0) {
          answer = cancel;
        }
        break;
      default: break;
    }
  }
  XFreeGC(d, gc);
  if (font) XFreeFont(d, font);
  XDestroyWindow(d, win);
  XCloseDisplay(d);
  x11::clear_error(d);
  *result = answer;
  return true;
}

}  // namespace user
