// BGI_FRAMES=DIR: each window's picture, when it changed, as DIR/frame-NNNNN.png
// (the first window) or DIR/frame-W-NNNNN.png (window W, counted from 0, for
// the windows after it).
#include "user/headless_frames.h"

#include <errno.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "user/headless_backend.h"

namespace user::headless {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

const char* frames_folder() {
  static const char* folder = [] {
    const char* dir = std::getenv("BGI_FRAMES");
    if (!dir || !*dir) return static_cast<const char*>(nullptr);
    if (mkdir(dir, 0777) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "bgi: cannot make the frames folder %s: %s\n", dir, std::strerror(errno));
      _exit(2);
    }
    return dir;
  }();
  return folder;
}

}  // namespace

bool write_png_bgrx(const std::string& path, const uint32_t* pixels, int width, int height, std::string* error) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *error = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "the PNG encoder failed";
    return false;
  }
  png_init_io(png, file.get());
  // Frames are written while the program runs: speed over size.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<size_t>(y) * width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

void write_frame_if_changed(Surface& s) {
  const char* folder = frames_folder();
  if (!folder) return;
  {
    std::lock_guard<std::mutex> lock(s.shown_mutex);
    if (s.frames_written > 0 && s.last_frame == s.shown) return;
    s.last_frame = s.shown;
  }
  char name[64];
  if (s.number == 0) {
    std::snprintf(name, sizeof name, "/frame-%05d.png", s.frames_written + 1);
  } else {
    std::snprintf(name, sizeof name, "/frame-%d-%05d.png", s.number, s.frames_written + 1);
  }
  std::string path = std::string(folder) + name;
  std::string error;
  const int width = std::max(1, s.window->client_width);
  const int height = std::max(1, s.window->client_height);
  if (!write_png_bgrx(path, s.last_frame.data(), width, height, &error)) {
    std::fprintf(stderr, "bgi: cannot write the frame %s: %s\n", path.c_str(), error.c_str());
    _exit(2);
  }
  ++s.frames_written;
}

}  // namespace user::headless
