// The system menu's popup: a small override-redirect window with the items,
// driven by the keyboard (Up, Down, Enter, Escape) or the mouse.
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>

#include "user/x11_backend.h"

namespace user::x11 {
namespace {

struct Row {
  const MenuItem* item;
  int top;
  int height;
  bool separator() const { return item->flags & MF_SEPARATOR; }
  bool enabled() const { return !separator() && !(item->flags & (MF_GRAYED | MF_DISABLED)); }
};

// Separators only between items: none first, last or twice in a row.
std::vector<const MenuItem*> tidy(const std::vector<MenuItem>& items) {
  std::vector<const MenuItem*> out;
  for (auto& i : items) {
    bool sep = i.flags & MF_SEPARATOR;
    if (sep && (out.empty() || (out.back()->flags & MF_SEPARATOR))) continue;
    out.push_back(&i);
  }
  while (!out.empty() && (out.back()->flags & MF_SEPARATOR)) out.pop_back();
  return out;
}

std::string label_of(const MenuItem& i) { return i.text.substr(0, i.text.find('\t')); }
std::string accel_of(const MenuItem& i) {
  size_t tab = i.text.find('\t');
  return tab == std::string::npos ? "" : i.text.substr(tab + 1);
}

int text_width(XFontStruct* f, const std::string& s) {
  return f ? XTextWidth(f, s.c_str(), static_cast<int>(s.size())) : static_cast<int>(s.size()) * 6;
}

}  // namespace

UINT Backend::popup_menu(Window& owner, const std::vector<MenuItem>& items, int screen_x, int screen_y) {
  XCall x11_call;
  std::vector<const MenuItem*> shown = tidy(items);
  if (shown.empty()) return 0;
  XFontStruct* font = XLoadQueryFont(display_, "fixed");
  int ascent = font ? font->ascent : 10;
  int line = font ? font->ascent + font->descent + 8 : 20;
  std::vector<Row> rows;
  int y = 2, label_w = 0, accel_w = 0;
  for (auto* i : shown) {
    Row r{i, y, (i->flags & MF_SEPARATOR) ? 7 : line};
    rows.push_back(r);
    y += r.height;
    label_w = std::max(label_w, text_width(font, label_of(*i)));
    accel_w = std::max(accel_w, text_width(font, accel_of(*i)));
  }
  int width = 24 + label_w + (accel_w ? 24 + accel_w : 0) + 16;
  int height = y + 2;
  int sw = DisplayWidth(display_, screen_), sh = DisplayHeight(display_, screen_);
  int x = std::max(0, std::min(screen_x, sw - width));
  int top = std::max(0, std::min(screen_y, sh - height));

  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0xF0F0F0;
  a.border_pixel = 0x808080;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask;
  ::Window popup = XCreateWindow(display_, RootWindow(display_, screen_), x, top, width, height, 1, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBorderPixel |
                                 CWEventMask, &a);
  GC gc = XCreateGC(display_, popup, 0, nullptr);
  if (font) XSetFont(display_, gc, font->fid);
  XMapRaised(display_, popup);
  XSync(display_, False);
  // The popup takes the keyboard and the pointer while it is open.
  for (int i = 0; i < 100 && XGrabKeyboard(display_, popup, False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
                                 GrabSuccess;
       ++i) {
    usleep(5000);
  }
  XGrabPointer(display_, popup, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
               GrabModeAsync, None, None, CurrentTime);

  int selected = -1;
  auto step = [&](int from, int dir) {
    int n = static_cast<int>(rows.size());
    for (int k = 1; k <= n; ++k) {
      int i = ((from + dir * k) % n + n) % n;
      if (rows[i].enabled()) return i;
    }
    return from;
  };
  selected = step(-1, 1);
  auto draw = [&] {
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      const Row& r = rows[i];
      bool hi = i == selected && r.enabled();
      XSetForeground(display_, gc, hi ? 0x0078D7 : 0xF0F0F0);
      XFillRectangle(display_, popup, gc, 0, r.top, width, r.height);
      if (r.separator()) {
        XSetForeground(display_, gc, 0xA0A0A0);
        XDrawLine(display_, popup, gc, 4, r.top + 3, width - 5, r.top + 3);
        continue;
      }
      XSetForeground(display_, gc, hi ? 0xFFFFFF : r.enabled() ? 0x000000 : 0x808080);
      int base = r.top + (r.height - line) / 2 + 4 + ascent;
      std::string label = label_of(*r.item), accel = accel_of(*r.item);
      XDrawString(display_, popup, gc, 24, base, label.c_str(), static_cast<int>(label.size()));
      if (!accel.empty()) {
        XDrawString(display_, popup, gc, width - 16 - text_width(font, accel), base, accel.c_str(),
                    static_cast<int>(accel.size()));
      }
    }
    XFlush(display_);
  };
  auto row_at = [&](int px, int py) {
    if (px < 0 || px >= width) return -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      if (py >= rows[i].top && py < rows[i].top + rows[i].height) return i;
    }
    return -1;
  };

  auto self = find_window(owner.hwnd);
  if (self) call_window_proc(self, WM_ENTERMENULOOP, FALSE, 0);
  ThreadQueue& q = *owner.queue;
  UINT chosen = 0;
  bool open = true;
  draw();
  while (open && !owner.destroyed) {
    if (!XPending(display_) && self) {
      // The menu is up and waiting for the user.
      call_window_proc(self, WM_ENTERIDLE, MSGF_MENU, 0);
    }
    XEvent ev;
    next_event(&ev);
    if (ev.xany.window != popup) {
      if (ev.type == KeyRelease) keys_down_[ev.xkey.keycode & 0xFF] = false;
      if (ev.type != KeyPress && ev.type != ButtonPress && ev.type != ButtonRelease && ev.type != MotionNotify &&
          ev.type != KeyRelease) {
        handle_event(q, ev);
      }
      continue;
    }
    switch (ev.type) {
      case Expose: draw(); break;
      case MotionNotify: {
        int r = row_at(ev.xmotion.x, ev.xmotion.y);
        if (r >= 0 && r != selected && rows[r].enabled()) {
          selected = r;
          draw();
        }
        break;
      }
      case ButtonPress:
        if (row_at(ev.xbutton.x, ev.xbutton.y) < 0) open = false;  // a click elsewhere closes it
        break;
      case ButtonRelease: {
        int r = row_at(ev.xbutton.x, ev.xbutton.y);
        if (r >= 0 && rows[r].enabled()) {
          chosen = static_cast<UINT>(rows[r].item->id);
          open = false;
        }
        break;
      }
      case KeyRelease: keys_down_[ev.xkey.keycode & 0xFF] = false; break;
      case KeyPress: {
        keys_down_[ev.xkey.keycode & 0xFF] = false;
        KeySym sym = XLookupKeysym(&ev.xkey, 0);
        if (sym == XK_Up || sym == XK_KP_Up) {
          selected = step(selected, -1);
          draw();
        } else if (sym == XK_Down || sym == XK_KP_Down) {
          selected = step(selected, 1);
          draw();
        } else if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
          if (selected >= 0 && rows[selected].enabled()) chosen = static_cast<UINT>(rows[selected].item->id);
          open = false;
        } else if (sym == XK_Escape || sym == XK_F10 || sym == XK_Alt_L || sym == XK_Alt_R) {
          open = false;
        }
        break;
      }
      default: break;
    }
  }
  XUngrabPointer(display_, CurrentTime);
  XUngrabKeyboard(display_, CurrentTime);
  XDestroyWindow(display_, popup);
  XFreeGC(display_, gc);
  if (font) XFreeFont(display_, font);
  // The keyboard went back to the owner window.
  if (owner.native && !owner.destroyed) {
    XSetInputFocus(display_, static_cast<NativeWindow*>(owner.native)->frame, RevertToParent, CurrentTime);
  }
  XSync(display_, False);  // grabs gone and focus back before anyone is told the menu closed
  if (auto alive = find_window(owner.hwnd)) call_window_proc(alive, WM_EXITMENULOOP, FALSE, 0);
  return chosen;
}

}  // namespace user::x11
