// MessageBoxA on X11: a small dialog window with the text and the buttons of
// the box's type, on a connection of its own so any thread may show one.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>

#include "user/x11_backend.h"

namespace user {
namespace {

// A button's label and the result x11_message_box reports when it is pressed, by a click or by
// Enter while it has the focus.
struct Button {
  const char* label;
  int result;
};

// The part of the type under MB_TYPEMASK picks the buttons, left to right; any value not listed,
// MB_OK among them, gets one OK button.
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

// Splits at each '\n' and drops every '\r', so "a\r\nb" gives {"a", "b"}; there is always at least
// one line, empty for empty text, and a trailing newline adds an empty last line.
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

// Where everything sits in the box, from the font, the text and the buttons.
struct BoxLayout {
  static constexpr int kMargin = 16, kButtonWidth = 80, kButtonHeight = 26, kButtonGap = 10, kMinWidth = 200;
  XFontStruct* font = nullptr;
  std::vector<std::string> lines;
  std::vector<Button> buttons;
  int line = 14, ascent = 10;
  int width = 0, height = 0;
  int buttons_left = 0, buttons_top = 0;

  BoxLayout(XFontStruct* f, const std::string& text, UINT type)
      : font(f), lines(lines_of(text)), buttons(buttons_for(type)) {
    // Without a font the sizes fall back to 14 and 10, matching the 6 pixels per character that
    // width_of assumes.
    line = font ? font->ascent + font->descent + 2 : 14;
    ascent = font ? font->ascent : 10;
    int text_w = 0;
    for (auto& l : lines) text_w = std::max(text_w, width_of(l));
    // Buttons with a gap between each pair: three buttons take 3 * 90 - 10 = 260 pixels.
    int buttons_w = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    // The widest of text and buttons plus both margins, but never under kMinWidth: one OK button
    // under short text gives max(80 + 32, 200) = 200.
    width = std::max(std::max(text_w, buttons_w) + 2 * kMargin, kMinWidth);
    // Top margin, the text lines, a margin, the button row, then the bottom margin.
    height = kMargin + static_cast<int>(lines.size()) * line + kMargin + kButtonHeight + kMargin;
    // Centres the button row; buttons_top puts it one margin above the bottom edge.
    buttons_left = (width - buttons_w) / 2;
    buttons_top = height - kMargin - kButtonHeight;
  }
  int width_of(const std::string& s) const {
    return font ? xlib().XTextWidth(font, s.c_str(), static_cast<int>(s.size())) : static_cast<int>(s.size()) * 6;
  }
  int button_left(size_t i) const { return buttons_left + static_cast<int>(i) * (kButtonWidth + kButtonGap); }
  // The button under a point of the box, or -1.
  int button_at(int px, int py) const {
    // A point outside the button row's band is no button at all, whatever its x.
    if (py < buttons_top || py >= buttons_top + kButtonHeight) return -1;
    for (size_t i = 0; i < buttons.size(); ++i)
      if (px >= button_left(i) && px < button_left(i) + kButtonWidth) return static_cast<int>(i);
    return -1;
  }
};

// What the keyboard and the mouse have done to the box so far.
struct BoxState {
  int focus = 0;    // the button Enter presses
  int cancel = -1;  // what Escape and closing answer; -1: they are ignored
  int answer = 0;   // 0 while the box is open
};

// Escape and the window manager's close answer Cancel where the box has one
// (OK for a plain OK box) and are ignored otherwise, as on Windows.
BoxState initial_state(const BoxLayout& box, UINT type) {
  BoxState st;
  // Any Cancel button makes Escape and closing answer IDCANCEL.
  for (auto& b : box.buttons)
    if (b.result == IDCANCEL) st.cancel = IDCANCEL;
  if ((type & MB_TYPEMASK) == MB_OK) st.cancel = IDOK;
  // Bits 8 and 9 of the type pick the default button, clamped to the last one: asking for the
  // second on a one-button box gives min(0, 1) = 0.
  st.focus = std::min<int>(static_cast<int>(box.buttons.size()) - 1, static_cast<int>((type >> 8) & 0x3));
  return st;
}

::Window open_box_window(Display* d, const x11::Atoms& atoms, const BoxLayout& box, const std::string& title) {
  int screen = DefaultScreen(d);
  // Centred on the default screen.
  int x = (DisplayWidth(d, screen) - box.width) / 2, y = (DisplayHeight(d, screen) - box.height) / 2;
  XSetWindowAttributes a{};
  a.background_pixel = x11::kFaceColour;
  a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  ::Window win = xlib().XCreateWindow(d, RootWindow(d, screen), x, y, box.width, box.height, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  xlib().XStoreName(d, win, title.c_str());
  // The raw title goes to WM_NAME; _NET_WM_NAME gets it converted from Windows-1252 to UTF-8.
  std::string utf8 = x11::utf8_from_1252(title);
  xlib().XChangeProperty(d, win, atoms.net_wm_name, atoms.utf8_string, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  Atom type_atom = atoms.net_wm_window_type_dialog;
  xlib().XChangeProperty(d, win, atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(&type_atom), 1);
  // With WM_DELETE_WINDOW, the close button arrives as a ClientMessage instead of the window being
  // killed.
  xlib().XSetWMProtocols(d, win, const_cast<Atom*>(&atoms.wm_delete_window), 1);
  XSizeHints* size = xlib().XAllocSizeHints();
  // Equal minimum and maximum sizes keep the window manager from resizing the box.
  size->flags = PMinSize | PMaxSize | PPosition;
  size->x = x;
  size->y = y;
  size->min_width = size->max_width = box.width;
  size->min_height = size->max_height = box.height;
  xlib().XSetWMNormalHints(d, win, size);
  xlib().XFree(size);
  xlib().XMapRaised(d, win);
  return win;
}

void draw_box(Display* d, ::Window win, GC gc, const BoxLayout& box, const BoxState& st) {
  // The whole box is drawn each time, so the old focus edge is cleared first.
  xlib().XClearWindow(d, win);
  xlib().XSetForeground(d, gc, x11::kTextColour);
  for (size_t i = 0; i < box.lines.size(); ++i) {
    // Line i has its baseline at kMargin + i * line + ascent.
    xlib().XDrawString(d, win, gc, BoxLayout::kMargin, BoxLayout::kMargin + static_cast<int>(i) * box.line + box.ascent,
                       box.lines[i].c_str(), static_cast<int>(box.lines[i].size()));
  }
  for (size_t i = 0; i < box.buttons.size(); ++i) {
    int bx = box.button_left(i), bw = BoxLayout::kButtonWidth, bh = BoxLayout::kButtonHeight;
    xlib().XSetForeground(d, gc, x11::kButtonColour);
    xlib().XFillRectangle(d, win, gc, bx, box.buttons_top, bw, bh);
    // Only the focused button's edge is in the highlight colour.
    xlib().XSetForeground(d, gc, static_cast<int>(i) == st.focus ? x11::kHighlightColour : x11::kButtonEdgeColour);
    xlib().XDrawRectangle(d, win, gc, bx, box.buttons_top, bw - 1, bh - 1);
    xlib().XSetForeground(d, gc, x11::kTextColour);
    std::string label = box.buttons[i].label;
    // The label is centred in its button both ways.
    xlib().XDrawString(d, win, gc, bx + (bw - box.width_of(label)) / 2,
                       box.buttons_top + (bh - box.line) / 2 + box.ascent + 1, label.c_str(),
                       static_cast<int>(label.size()));
  }
  xlib().XFlush(d);
}

// The next event of the box's own connection; while there is none, messages
// other threads send to this thread are answered, so they do not wait on it.
void next_box_event(Display* d, ThreadQueue* q, XEvent* ev) {
  while (!xlib().XPending(d)) {
    xlib().XFlush(d);
    // The queue's wake descriptor is polled only when the thread has a queue; the count passed is
    // 1 otherwise.
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {q ? q->wake_fd : -1, POLLIN, 0}};
    {
      x11::XCall::Pause waiting;
      poll_for_queue(q, fds, q ? 2 : 1);
    }
    if (q) {
      // After any wake the sent messages are answered, then XPending is checked again before
      // blocking once more.
      q->drain_wake();
      dispatch_sent_messages(*q);
    }
  }
  xlib().XNextEvent(d, ev);
}

// Applies one event to the box's state; true when the box must be drawn again.
bool handle_box_event(Display* d, ::Window win, const x11::Atoms& atoms, const BoxLayout& box, XEvent& ev,
                      BoxState& st) {
  int n = static_cast<int>(box.buttons.size());
  switch (ev.type) {
    // X refuses focus to a window that is not viewable, so it is set only once MapNotify arrives.
    case MapNotify: xlib().XSetInputFocus(d, win, RevertToParent, CurrentTime); return false;
    // Redraws once per series of exposures, on the last one.
    case Expose: return ev.xexpose.count == 0;
    case ButtonRelease: {
      int b = box.button_at(ev.xbutton.x, ev.xbutton.y);
      // A release away from every button leaves the answer at 0 and the box open.
      if (b >= 0) st.answer = box.buttons[b].result;
      return false;
    }
    case KeyPress: {
      KeySym sym = xlib().XLookupKeysym(&ev.xkey, 0);
      if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
        // focus is always a valid index: initial_state clamps it and the arrows wrap it.
        st.answer = box.buttons[st.focus].result;
      } else if (sym == XK_Escape) {
        // cancel is -1 where the box ignores Escape.
        if (st.cancel > 0) st.answer = st.cancel;
      } else if (sym == XK_Left || sym == XK_ISO_Left_Tab) {
        // Adding n before subtracting keeps the index from going negative: from 0 of 3 buttons it
        // wraps to 2.
        st.focus = (st.focus + n - 1) % n;
        return true;
      } else if (sym == XK_Right || sym == XK_Tab) {
        st.focus = (st.focus + 1) % n;
        return true;
      }
      return false;
    }
    case ClientMessage:
      // The window manager's close request answers like Escape.
      if (ev.xclient.message_type == atoms.wm_protocols &&
          static_cast<Atom>(ev.xclient.data.l[0]) == atoms.wm_delete_window && st.cancel > 0) {
        st.answer = st.cancel;
      }
      return false;
    default: return false;
  }
}

}  // namespace

// Returns false, leaving *result unset, when no display connection opens; otherwise blocks until a
// button is chosen.
bool x11_message_box(const std::string& title, const std::string& text, UINT type, int* result) {
  x11::XCall x11_call;
  // A connection of the box's own, closed again before returning.
  Display* d = x11::open_display();
  if (!d) return false;
  x11::Atoms atoms(d);
  XFontStruct* font = xlib().XLoadQueryFont(d, "fixed");
  BoxLayout box(font, text, type);
  BoxState st = initial_state(box, type);
  ::Window win = open_box_window(d, atoms, box, title);
  GC gc = xlib().XCreateGC(d, win, 0, nullptr);
  if (font) xlib().XSetFont(d, gc, font->fid);

  // Without a queue only the box's own connection is waited on.
  ThreadQueue* q = current_queue_if_any();
  // Every result the buttons give is nonzero, so 0 means no answer yet.
  while (!st.answer) {
    XEvent ev;
    next_box_event(d, q, &ev);
    if (handle_box_event(d, win, atoms, box, ev, st)) draw_box(d, win, gc, box, st);
  }
  // The GC and font are freed and the window destroyed before the connection they belong to is
  // closed.
  xlib().XFreeGC(d, gc);
  if (font) xlib().XFreeFont(d, font);
  xlib().XDestroyWindow(d, win);
  xlib().XCloseDisplay(d);
  x11::clear_error(d);
  *result = st.answer;
  return true;
}

}  // namespace user
