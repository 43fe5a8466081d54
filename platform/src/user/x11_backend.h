// The X11 backend's own declarations, shared by its files.
#pragma once

#include <string>

#include "libs/x11_library.h"
#include "user/backend.h"

namespace user {
using libs::xlib;
}

namespace user::x11 {

// Opens a connection after loading Xlib and making it thread-safe; nullptr
// without a display, when the libraries cannot be loaded or when the server
// refuses.
Display* open_display();

// Every use of the X libraries is inside an XCall (nesting is fine), so
// process exit can hold window threads back before the libraries tear their
// locks down. A thread about to block for a while (waiting for events) steps
// out with a Pause. install_exit_gate() is called before the first connection.
class XCall {
 public:
  XCall();
  ~XCall();
  XCall(const XCall&) = delete;
  XCall& operator=(const XCall&) = delete;

  class Pause {
   public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    bool held_;
  };
};
void install_exit_gate();

// Colours of what we draw ourselves (X pixel values 0xRRGGBB), as a Windows
// desktop shows them.
constexpr unsigned long kFaceColour = 0xF0F0F0;           // menu and dialog background
constexpr unsigned long kTextColour = 0x000000;
constexpr unsigned long kGrayTextColour = 0x808080;       // disabled items, the popup's border
constexpr unsigned long kHighlightColour = 0x0078D7;      // the chosen item, the focused button's edge
constexpr unsigned long kHighlightTextColour = 0xFFFFFF;
constexpr unsigned long kSeparatorColour = 0xA0A0A0;
constexpr unsigned long kButtonColour = 0xE1E1E1;
constexpr unsigned long kButtonEdgeColour = 0xADADAD;
constexpr unsigned long kFrameBackgroundColour = 0xC0C0C0;  // behind a window until it paints
// A raised frame edge, outer line first: light above and left, dark below and right.
constexpr unsigned long kRaisedLight[2] = {0xFFFFFF, 0xE3E3E3};
constexpr unsigned long kRaisedDark[2] = {0x404040, 0x808080};

// Errors are recorded, not fatal: a window that went away between a request
// and its answer must not end the program.
int last_error_code(Display* d);
void clear_error(Display* d);

struct Atoms {
  Atom wm_protocols, wm_delete_window, net_wm_ping, net_wm_name, utf8_string, motif_wm_hints,
      net_wm_window_type, net_wm_window_type_normal, net_wm_window_type_dialog, net_wm_moveresize, net_supported,
      net_wm_pid;
  explicit Atoms(Display* d);
};

// Per window: the frame (top-level) window, the client window inside it, and
// the back buffer's image.
struct NativeWindow {
  ::Window frame = 0;
  ::Window client = 0;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool uses_shm = false;
  // The client window's background is black while the back buffer is still
  // all zero, so the server's own exposures already show it right and
  // nothing needs pushing; at the first push it becomes None (no flash of
  // background under a picture).
  std::atomic<bool> black_background{true};
  GC gc = nullptr;
  int client_x = 0, client_y = 0;  // client window inside the frame window
  bool focus_on_map = false;
  // The class cursor, made and defined when the pointer first comes in: making
  // one loads the cursor theme libraries, a sixth of a window's start-up.
  HCURSOR pending_cursor = nullptr;
  unsigned xbuttons = 0;  // MK_XBUTTON1/2 held (X keeps no state bits for them)
  // Double-click detection.
  unsigned last_button = 0;
  Time last_press_time = 0;
  int last_press_x = 0, last_press_y = 0;
  bool last_was_double = false;
};

struct Popup;  // an open popup menu (x11_menu.cpp)

class Backend : public ThreadBackend {
 public:
  explicit Backend(Display* d);
  ~Backend() override;

  bool create_window(Window& w) override;
  void destroy_window(Window& w) override;
  void show_window(Window& w, int cmd) override;
  void push_pixels(Window& w, const std::vector<RECT>& rects) override;
  void pump(ThreadQueue& q) override;
  int prepare_wait() override;
  void move_window_loop(Window& w, int screen_x, int screen_y) override;
  void minimize(Window& w) override;
  UINT popup_menu(Window& owner, const std::vector<MenuItem>& items, int screen_x, int screen_y) override;
  POINT client_origin(Window& w) override;
  void set_cursor(Window& w, HCURSOR cursor) override;

  // Turns one event into messages or frame actions.
  void handle_event(ThreadQueue& q, XEvent& ev);

  Display* display() const { return display_; }

 private:
  std::shared_ptr<Window> window_for(ThreadQueue& q, ::Window xw);
  bool make_back_buffer(Window& w, NativeWindow& n);
  void free_back_buffer(NativeWindow& n);
  void set_hints(Window& w, NativeWindow& n);
  void handle_button(ThreadQueue& q, const std::shared_ptr<Window>& w, XButtonEvent& e);
  void handle_key(ThreadQueue& q, const std::shared_ptr<Window>& w, XKeyEvent& e);
  bool wm_supports(Atom a);
  void await_first_exposure(Window& w);
  void draw_frame(NativeWindow& n);
  // The popup's modal loop: the chosen item's id, or 0.
  UINT run_popup(Window& owner, Popup& popup);
  // Waits for the next event while still answering messages other threads
  // send to this one (modal loops: menu, moving).
  void next_event(XEvent* ev);
  Cursor cursor_for(HCURSOR c);

  Display* display_;
  bool detectable_repeat_ = false;  // asked for at the first key (handle_key)
  Atoms atoms_;
  int screen_;
  Visual* visual_;
  int depth_;
  bool shm_available_ = false;
  bool keys_down_[256] = {};
  Cursor cursors_[16] = {};
};

// Keyboard tables.
UINT virtual_key(Display* d, XKeyEvent& e, KeySym looked_up);
bool extended_key(KeySym sym);
// The Windows-1252 byte a key produces (0: no character).
char windows_1252_char(KeySym sym, const char* text, int text_len, unsigned state);
// Windows-1252 to UTF-8, for window titles and message texts.
std::string utf8_from_1252(const std::string& s);

}  // namespace user::x11
