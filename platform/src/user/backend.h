// What USER's window logic needs from a windowing system. One backend object
// per thread that owns windows (X11: one Display connection per such thread).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "user/user_state.h"

namespace user {

class ThreadBackend {
 public:
  virtual ~ThreadBackend() = default;

  // Makes the native window and its back buffer (w.pixels, w.stride).
  virtual bool create_window(Window& w) = 0;
  virtual void destroy_window(Window& w) = 0;
  virtual void show_window(Window& w, int cmd) = 0;
  // Copies rectangles of the back buffer to the screen. Any thread.
  virtual void push_pixels(Window& w, const std::vector<RECT>& rects) = 0;
  // Reads pending native events and turns them into input messages, update
  // areas and frame actions for the queue's windows; never blocks.
  virtual void pump(ThreadQueue& q) = 0;
  // Before the thread sleeps: sends what is buffered and answers the
  // descriptor that becomes readable when native events arrive, or -2 when
  // events are already waiting (do not sleep).
  virtual int prepare_wait() = 0;
  // Lets the user move the window with the mouse button held since the press
  // at (screen_x, screen_y).
  virtual void move_window_loop(Window& w, int screen_x, int screen_y) = 0;
  virtual void minimize(Window& w) = 0;
  // A small popup of the items at a screen point; the chosen id or 0.
  virtual UINT popup_menu(Window& owner, const std::vector<MenuItem>& items, int screen_x, int screen_y) = 0;
  // Top-left of the client area on the screen.
  virtual POINT client_origin(Window& w) = 0;
  virtual void set_cursor(Window& w, HCURSOR cursor) = 0;
};

// Opens the calling thread's connection; nullptr when no display can be opened.
std::unique_ptr<ThreadBackend> open_backend();

// Screen size, or false without a display.
bool backend_screen_size(int* width, int* height);

// Whether a virtual key (or mouse button) is held down now, whichever window
// has the focus; false when there is no display to ask.
bool backend_key_down(int vk, bool* down);

// A modal message box on the display; false when there is none (the caller
// then falls back to the console).
bool backend_message_box(const std::string& title, const std::string& text, UINT type, int* result);

}  // namespace user
