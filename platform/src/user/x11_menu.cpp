// The system menu's popup: a small override-redirect window with the items,
// driven by the keyboard (Up, Down, Enter, Escape) or the mouse. Layout,
// drawing and the modal loop each have a part of their own below.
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
  return f ? xlib().XTextWidth(f, s.c_str(), static_cast<int>(s.size())) : static_cast<int>(s.size()) * 6;
}

// Sizes in pixels.
constexpr int kEdge = 2;            // above the first row and below the last
constexpr int kSeparatorHeight = 7;
constexpr int kRowPadding = 8;      // added to the font's line height
constexpr int kLabelLeft = 24;      // room for a check mark
constexpr int kAccelGap = 24;       // between the longest label and the longest accelerator
constexpr int kRight = 16;          // after the accelerators

}  // namespace

// An open popup: where its rows are, which one is selected, and the X
// resources it holds.
struct Popup {
  std::vector<Row> rows;
  XFontStruct* font = nullptr;
  int ascent = 10, line = 20, width = 0, height = 0;
  int selected = -1;
  ::Window window = 0;
  GC gc = nullptr;

  // The row under a point of the popup, or -1.
  int row_at(int px, int py) const {
    if (px < 0 || px >= width) return -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
      if (py >= rows[i].top && py < rows[i].top + rows[i].height) return i;
    return -1;
  }
  // The next enabled row from `from` in direction `dir`, wrapping round.
  int step(int from, int dir) const {
    int n = static_cast<int>(rows.size());
    for (int k = 1; k <= n; ++k) {
      int i = ((from + dir * k) % n + n) % n;
      if (rows[i].enabled()) return i;
    }
    return from;
  }
};

namespace {

void lay_out(Popup& p, const std::vector<const MenuItem*>& shown) {
  p.ascent = p.font ? p.font->ascent : 10;
  p.line = p.font ? p.font->ascent + p.font->descent + kRowPadding : 20;
  int y = kEdge, label_w = 0, accel_w = 0;
  for (auto* i : shown) {
    Row r{i, y, (i->flags & MF_SEPARATOR) ? kSeparatorHeight : p.line};
    p.rows.push_back(r);
    y += r.height;
    label_w = std::max(label_w, text_width(p.font, label_of(*i)));
    accel_w = std::max(accel_w, text_width(p.font, accel_of(*i)));
  }
  p.width = kLabelLeft + label_w + (accel_w ? kAccelGap + accel_w : 0) + kRight;
  p.height = y + kEdge;
  p.selected = p.step(-1, 1);
}

void draw(Display* d, const Popup& p) {
  for (int i = 0; i < static_cast<int>(p.rows.size()); ++i) {
    const Row& r = p.rows[i];
    bool hi = i == p.selected && r.enabled();
    xlib().XSetForeground(d, p.gc, hi ? kHighlightColour : kFaceColour);
    xlib().XFillRectangle(d, p.window, p.gc, 0, r.top, p.width, r.height);
    if (r.separator()) {
      xlib().XSetForeground(d, p.gc, kSeparatorColour);
      xlib().XDrawLine(d, p.window, p.gc, 4, r.top + 3, p.width - 5, r.top + 3);
      continue;
    }
    xlib().XSetForeground(d, p.gc, hi ? kHighlightTextColour : r.enabled() ? kTextColour : kGrayTextColour);
    int base = r.top + (r.height - p.line) / 2 + kRowPadding / 2 + p.ascent;
    std::string label = label_of(*r.item), accel = accel_of(*r.item);
    xlib().XDrawString(d, p.window, p.gc, kLabelLeft, base, label.c_str(), static_cast<int>(label.size()));
    if (!accel.empty()) {
      xlib().XDrawString(d, p.window, p.gc, p.width - kRight - text_width(p.font, accel), base, accel.c_str(),
                         static_cast<int>(accel.size()));
    }
  }
  xlib().XFlush(d);
}

// The popup window at a screen point, kept on the screen, holding the
// keyboard and the pointer while it is open.
void open_window(Display* d, int screen, Popup& p, int screen_x, int screen_y) {
  int sw = DisplayWidth(d, screen), sh = DisplayHeight(d, screen);
  int x = std::max(0, std::min(screen_x, sw - p.width));
  int top = std::max(0, std::min(screen_y, sh - p.height));
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = kFaceColour;
  a.border_pixel = kGrayTextColour;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask;
  p.window = xlib().XCreateWindow(d, RootWindow(d, screen), x, top, p.width, p.height, 1, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &a);
  p.gc = xlib().XCreateGC(d, p.window, 0, nullptr);
  if (p.font) xlib().XSetFont(d, p.gc, p.font->fid);
  xlib().XMapRaised(d, p.window);
  xlib().XSync(d, False);
  for (int i = 0;
       i < 100 && xlib().XGrabKeyboard(d, p.window, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess;
       ++i) {
    usleep(5000);
  }
  xlib().XGrabPointer(d, p.window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                      GrabModeAsync, None, None, CurrentTime);
}

void close_window(Display* d, Popup& p) {
  xlib().XUngrabPointer(d, CurrentTime);
  xlib().XUngrabKeyboard(d, CurrentTime);
  xlib().XDestroyWindow(d, p.window);
  xlib().XFreeGC(d, p.gc);
  if (p.font) xlib().XFreeFont(d, p.font);
}

}  // namespace

UINT Backend::run_popup(Window& owner, Popup& p) {
  auto self = find_window(owner.hwnd);
  if (self) call_window_proc(self, WM_ENTERMENULOOP, FALSE, 0);
  ThreadQueue& q = *owner.queue;
  UINT chosen = 0;
  bool open = true;
  draw(display_, p);
  while (open && !owner.destroyed) {
    if (!xlib().XPending(display_) && self) {
      // The menu is up and waiting for the user.
      call_window_proc(self, WM_ENTERIDLE, MSGF_MENU, 0);
    }
    XEvent ev;
    next_event(&ev);
    if (ev.xany.window != p.window) {
      if (ev.type == KeyRelease) keys_down_[ev.xkey.keycode & 0xFF] = false;
      if (ev.type != KeyPress && ev.type != ButtonPress && ev.type != ButtonRelease && ev.type != MotionNotify &&
          ev.type != KeyRelease) {
        handle_event(q, ev);
      }
      continue;
    }
    switch (ev.type) {
      case Expose: draw(display_, p); break;
      case MotionNotify: {
        int r = p.row_at(ev.xmotion.x, ev.xmotion.y);
        if (r >= 0 && r != p.selected && p.rows[r].enabled()) {
          p.selected = r;
          draw(display_, p);
        }
        break;
      }
      case ButtonPress:
        if (p.row_at(ev.xbutton.x, ev.xbutton.y) < 0) open = false;  // a click elsewhere closes it
        break;
      case ButtonRelease: {
        int r = p.row_at(ev.xbutton.x, ev.xbutton.y);
        if (r >= 0 && p.rows[r].enabled()) {
          chosen = static_cast<UINT>(p.rows[r].item->id);
          open = false;
        }
        break;
      }
      case KeyRelease: keys_down_[ev.xkey.keycode & 0xFF] = false; break;
      case KeyPress: {
        keys_down_[ev.xkey.keycode & 0xFF] = false;
        KeySym sym = xlib().XLookupKeysym(&ev.xkey, 0);
        if (sym == XK_Up || sym == XK_KP_Up) {
          p.selected = p.step(p.selected, -1);
          draw(display_, p);
        } else if (sym == XK_Down || sym == XK_KP_Down) {
          p.selected = p.step(p.selected, 1);
          draw(display_, p);
        } else if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
          if (p.selected >= 0 && p.rows[p.selected].enabled()) chosen = static_cast<UINT>(p.rows[p.selected].item->id);
          open = false;
        } else if (sym == XK_Escape || sym == XK_F10 || sym == XK_Alt_L || sym == XK_Alt_R) {
          open = false;
        }
        break;
      }
      default: break;
    }
  }
  return chosen;
}

UINT Backend::popup_menu(Window& owner, const std::vector<MenuItem>& items, int screen_x, int screen_y) {
  XCall x11_call;
  std::vector<const MenuItem*> shown = tidy(items);
  if (shown.empty()) return 0;
  Popup p;
  p.font = xlib().XLoadQueryFont(display_, "fixed");
  lay_out(p, shown);
  open_window(display_, screen_, p, screen_x, screen_y);
  UINT chosen = run_popup(owner, p);
  close_window(display_, p);
  // The keyboard went back to the owner window.
  if (owner.native && !owner.destroyed) {
    xlib().XSetInputFocus(display_, static_cast<NativeWindow*>(owner.native)->frame, RevertToParent, CurrentTime);
  }
  xlib().XSync(display_, False);  // grabs gone and focus back before anyone is told the menu closed
  if (auto alive = find_window(owner.hwnd)) call_window_proc(alive, WM_EXITMENULOOP, FALSE, 0);
  return chosen;
}

}  // namespace user::x11
