/*
 * Finds an X window by its title, copies what it shows into an RGB Picture, and saves or loads
 * such pictures as PNG files so that two captures can be compared. wait_for_window polls
 * find_window, which walks the window tree depth first from the root. grab turns each X pixel into
 * three 8-bit channels using the image's colour masks. write_png and read_png move a Picture to
 * and from disk, and count_differences compares two same-sized Pictures pixel by pixel.
 */
#include "window_capture.h"

#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace capture {

namespace {

::Window search(Display* d, ::Window w, const std::string& title) {
  // Pre-order search: a window whose name matches is returned before its children are searched,
  // and the first match found wins.
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  // A failed query ends this branch with 0.
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = search(d, children[i], title);
  if (children) XFree(children);
  return found;
}

// Scales a masked colour field to 0–255. For example, with mask 0xF800: shift is 11 and max is 31,
// so a field value of 16 gives 16×255/31 = 131. A zero mask gives 0.
int channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

::Window find_window(Display* display, const std::string& title) {
  return search(display, DefaultRootWindow(display), title);
}

::Window wait_for_window(Display* display, const std::string& title, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Flushes and waits for the server, so the tree that is searched reflects windows created up
    // to now.
    XSync(display, False);
    ::Window w = find_window(display, title);
    if (w) {
      XWindowAttributes a;
      // A window that is found but not yet viewable keeps the loop going.
      if (XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable) return w;
    }
    // The deadline is checked after a search, so even a zero timeout gets one try.
    if (std::chrono::steady_clock::now() > end) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Picture grab(Display* display, ::Window window) {
  Picture p;
  XWindowAttributes a;
  // On failure, width and height stay 0, which is how callers recognise an empty picture.
  if (!XGetWindowAttributes(display, window, &a)) return p;
  XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return p;
  p.width = a.width;
  p.height = a.height;
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      unsigned long px = XGetPixel(image, x, y);
      uint8_t* out = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      out[0] = static_cast<uint8_t>(channel(px, image->red_mask));
      out[1] = static_cast<uint8_t>(channel(px, image->green_mask));
      out[2] = static_cast<uint8_t>(channel(px, image->blue_mask));
    }
  XDestroyImage(image);
  return p;
}

bool write_png(const Picture& picture, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // If libpng reports an error while writing, its default handler jumps back to this setjmp, which
  // then returns nonzero; ok becomes false and the write steps are skipped.
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
      png_write_row(png, const_cast<uint8_t*>(&picture.rgb[static_cast<size_t>(y) * picture.width * 3]));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // The file is closed in every case; the result is true only if both the write and the close
  // succeed.
  return std::fclose(f) == 0 && ok;
}

bool read_png(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Asks libpng to convert any input to 8-bit RGB, so PNG_IMAGE_SIZE is width × height × 3.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

long count_differences(const Picture& a, const Picture& b, int tolerance) {
  // Size mismatch: returns one more than a's pixel count, which no comparison of equal sizes can
  // reach. For example, 10×10 against 10×9 gives 101.
  if (a.width != b.width || a.height != b.height) return static_cast<long>(a.width) * a.height + 1;
  long n = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
        ++n;
        // A pixel is counted once, however many of its channels differ.
        break;
      }
  return n;
}

}  // namespace capture
