// The test's own view of the X server, as a user at the screen would have it:
// windows found by title, their pixels as shown, and input sent through the
// server (XTest). Used by the window tests of every layer and the benchmarks.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>

#include "png_file.h"

namespace x11test {

using std::chrono::milliseconds;

// True when an X server answers on DISPLAY.
bool display_available();
// A connection of the caller's own (a busy server may turn one attempt away,
// so it tries for up to a second); null when there is no server.
Display* open_display();

// The window with this title (WM_NAME) anywhere below the root; 0 when none.
// With a process id, only a window that process made (_NET_WM_PID): a window
// of an earlier test's process may outlive it for a moment under the same title.
::Window find_window(Display* display, const std::string& title, long pid = 0);
// Waits until that window is mapped and viewable; 0 after the time-out.
::Window wait_for_window(Display* display, const std::string& title, milliseconds timeout = milliseconds(5000),
                         long pid = 0);
// Waits until no such window is left (a window thread that ends closes its
// connection, and its windows go with it); false after the time-out.
bool wait_until_gone(Display* display, const std::string& title, milliseconds timeout = milliseconds(3000),
                     long pid = 0);
// The client area inside a frame: its largest child, or the frame itself.
::Window client_window(Display* display, ::Window frame);

// A pixel as shown, 0x00RRGGBB; -1 when it cannot be read.
long pixel(Display* display, ::Window window, int x, int y);
// The whole window as shown; an empty picture when it cannot be read.
testpng::Picture grab(Display* display, ::Window window);

// Input as a user gives it, each call flushed to the server.
void focus(Display* display, ::Window window);
// The key code that sends `sym`; a symbol no key has is put on a spare code.
KeyCode keycode(Display* display, KeySym sym);
void key(Display* display, KeySym sym, bool press);
void tap(Display* display, KeySym sym);
void move_pointer(Display* display, int x, int y);  // root coordinates
void button(Display* display, unsigned number, bool press);
// What a window manager sends when the frame's close box is clicked (none
// runs under Xvfb).
void send_close(Display* display, ::Window frame);

}  // namespace x11test
