// window_screenshot TITLE OUT.png: waits for the window with this title on
// the X display, lets it finish drawing, and writes what it shows as a PNG.
#include <chrono>
#include <cstdio>
#include <thread>

#include "x11_access.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TITLE OUT.png\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 1;
  }
  ::Window w = x11test::wait_for_window(display, argv[1], std::chrono::seconds(20));
  if (!w) {
    std::fprintf(stderr, "no window titled \"%s\" appeared\n", argv[1]);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the first paint
  testpng::Picture p = x11test::grab(display, w);
  XCloseDisplay(display);
  if (p.width == 0 || !testpng::write_png(p, argv[2])) {
    std::fprintf(stderr, "could not capture the window into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
