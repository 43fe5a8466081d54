// BGI_FRAMES=DIR: each window's picture, when it changed, as DIR/frame-NNNNN.png
// (the first window) or DIR/frame-W-NNNNN.png (window W, counted from 0, for
// the windows after it).
#include "user/headless_frames.h"

#include <errno.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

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
    // Made with its parents, as a script that names frames/<student> expects.
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    if (failure || !std::filesystem::is_directory(dir)) {
      std::fprintf(stderr, "bgi: cannot make the frames folder %s: %s\n", dir,
                   failure ? failure.message().c_str() : "not a folder");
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
  // Made before setjmp: a longjmp out of libpng must not skip a destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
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
  // Frames are written while the program runs: the fastest deflate level,
  // and rows converted here rather than by libpng's slower general transforms.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = pixels + static_cast<size_t>(y) * width;
    png_byte* out = row.data();
    for (int x = 0; x < width; ++x, out += 3) {
      const uint32_t bgrx = in[x];
      out[0] = static_cast<png_byte>(bgrx >> 16);
      out[1] = static_cast<png_byte>(bgrx >> 8);
      out[2] = static_cast<png_byte>(bgrx);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool written = !std::ferror(file.get());
  if (std::fclose(file.release()) != 0 || !written) {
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
  // Written whole under another name first: a run stopped by its time limit
  // leaves no half-written frame.
  std::string path = std::string(folder) + name;
  std::string part = path + ".part";
  std::string error;
  const int width = std::max(1, s.window->client_width);
  const int height = std::max(1, s.window->client_height);
  if (!write_png_bgrx(part, s.last_frame.data(), width, height, &error) ||
      (std::rename(part.c_str(), path.c_str()) != 0 && (error = std::strerror(errno), true))) {
    std::fprintf(stderr, "bgi: cannot write the frame %s: %s\n", path.c_str(), error.c_str());
    _exit(2);
  }
  ++s.frames_written;
}

}  // namespace user::headless
