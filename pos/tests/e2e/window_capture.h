// Pictures of a window as the X server shows it, and PNG files of them: for
// the logo's end-to-end test and the README screenshot.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The window with this title (WM_NAME) anywhere below the root; 0 when none.
::Window find_window(Display* display, const std::string& title);
// Waits for the window to appear; 0 after the time-out.
::Window wait_for_window(Display* display, const std::string& title, std::chrono::milliseconds timeout);
// The window's contents; an empty picture when it cannot be read.
Picture grab(Display* display, ::Window window);

bool write_png(const Picture& picture, const std::string& path);
bool read_png(const std::string& path, Picture& picture);

// Pixels whose channels differ by more than `tolerance` in any channel.
long count_differences(const Picture& a, const Picture& b, int tolerance);

}  // namespace capture
