// BGI_FRAMES=DIR: each window's picture, when it changed, as DIR/frame-NNNNN.png
// (the first window) or DIR/frame-W-NNNNN.png (window W, counted from 0, for
// the windows after it).
#include "user/headless_frames.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "gdi/zero_rows.h"
#include "libs/picture_libraries.h"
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

// A frame's colours, when it has at most 256 of them: a BGI page nearly
// always has 16 or fewer, and written as palette indexes (4 bits a pixel for
// 16) it gives deflate a sixth of the bytes of RGB rows to go through.
class FramePalette {
 public:
  FramePalette() { std::fill(std::begin(slot_rgb_), std::end(slot_rgb_), kEmpty); }

  // Enters a row's colours; false when the palette overflows. `uniform`
  // gets the row's index when the whole row is one colour (as most rows of a
  // page are), -1 otherwise.
  bool collect_row(const uint32_t* row, int width, int* uniform) {
    *uniform = -1;
    if (std::memcmp(row, row + 1, static_cast<size_t>(width - 1) * 4) == 0) {
      *uniform = index_of(row[0]);
      return *uniform >= 0;
    }
    const uint32_t* p = row;
    const uint32_t* end = row + width;
    index_of(*p);  // the runs below compare with a colour already entered
    for (; end - p >= 16; p += 16)
      if (!all_last(p, 16) && !collect_each(p, 16)) return false;
    return collect_each(p, static_cast<size_t>(end - p));
  }

  // Whether n pixels all have the colour last looked up.
  bool all_last(const uint32_t* p, int n) const {
    uint32_t differ = 0;
    for (int k = 0; k < n; ++k) differ |= p[k] ^ last_rgb_;
    return (differ & 0xFFFFFF) == 0;
  }

  int size() const { return static_cast<int>(colours_.size()); }
  int bit_depth() const { return size() <= 2 ? 1 : size() <= 4 ? 2 : size() <= 16 ? 4 : 8; }
  uint32_t colour(int index) const { return colours_[static_cast<size_t>(index)]; }

  // The colour's index, entered when new; -1 when the palette is full.
  int last_index() const { return last_index_; }

  int index_of(uint32_t pixel) {
    const uint32_t rgb = pixel & 0xFFFFFF;
    if (rgb == last_rgb_) return last_index_;
    // Open addressing over twice as many slots as entries can be: never full.
    uint32_t slot = (rgb * 2654435761u) >> (32 - kSlotBits);
    while (slot_rgb_[slot] != kEmpty && slot_rgb_[slot] != rgb) slot = (slot + 1) & (kSlots - 1);
    if (slot_rgb_[slot] == kEmpty) {
      if (colours_.size() == 256) return -1;
      slot_rgb_[slot] = rgb;
      slot_index_[slot] = static_cast<uint8_t>(colours_.size());
      colours_.push_back(rgb);
    }
    last_rgb_ = rgb;
    last_index_ = slot_index_[slot];
    return last_index_;
  }

 private:
  bool collect_each(const uint32_t* p, size_t n) {
    for (size_t k = 0; k < n; ++k)
      if (index_of(p[k]) < 0) return false;
    return true;
  }

  static constexpr int kSlotBits = 9;
  static constexpr uint32_t kSlots = 1u << kSlotBits;
  static constexpr uint32_t kEmpty = 0xFF000000;  // no 24-bit colour
  uint32_t slot_rgb_[kSlots];
  uint8_t slot_index_[kSlots];
  std::vector<uint32_t> colours_;
  uint32_t last_rgb_ = kEmpty;
  int last_index_ = 0;
};

// One row of palette indexes, `kDepth` bits each, packed from the high bits
// down as PNG stores them.
template <int kDepth>
constexpr int kPerByte = 8 / kDepth;

// A row of one index across.
template <int kDepth>
void fill_row(unsigned index, int width, png_byte* out) {
  constexpr unsigned kRepeat = kDepth == 1   ? 0xFF
                               : kDepth == 2 ? 0x55
                               : kDepth == 4 ? 0x11
                                             : 1;  // the index in every slot
  const int whole = width / kPerByte<kDepth>;
  std::memset(out, static_cast<int>(index * kRepeat), static_cast<size_t>(whole));
  if (whole * kPerByte<kDepth> < width) {
    unsigned byte = 0;
    for (int k = 0; k < kPerByte<kDepth>; ++k)
      byte = byte << kDepth | (whole * kPerByte<kDepth> + k < width ? index : 0u);
    out[whole] = static_cast<png_byte>(byte);
  }
}

template <int kDepth>
void pack_row(FramePalette& palette, const uint32_t* in, int width, png_byte* out) {
  constexpr int kPer = kPerByte<kDepth>;
  constexpr unsigned kRepeat = kDepth == 1 ? 0xFF : kDepth == 2 ? 0x55 : kDepth == 4 ? 0x11 : 1;
  int x = 0;
  for (; x + kPer <= width; x += kPer) {
    if (palette.all_last(in + x, kPer)) {
      *out++ = static_cast<png_byte>(palette.last_index() * kRepeat);
      continue;
    }
    unsigned byte = 0;
    for (int k = 0; k < kPer; ++k) byte = byte << kDepth | static_cast<unsigned>(palette.index_of(in[x + k]));
    *out++ = static_cast<png_byte>(byte);
  }
  if (x < width) {
    unsigned byte = 0;
    for (int k = 0; k < kPer; ++k)
      byte = byte << kDepth | (x + k < width ? static_cast<unsigned>(palette.index_of(in[x + k])) : 0u);
    *out = static_cast<png_byte>(byte);
  }
}

template <int kDepth>
void palette_row(FramePalette& palette, const uint32_t* in, int uniform, int width, png_byte* out) {
  if (uniform >= 0)
    fill_row<kDepth>(static_cast<unsigned>(uniform), width, out);
  else
    pack_row<kDepth>(palette, in, width, out);
}

// What one pass over the frame learns: its palette (null when it has more
// than 256 colours) and, per row, the index of a row of one colour or -1.
struct FrameScan {
  std::unique_ptr<FramePalette> palette = std::make_unique<FramePalette>();
  std::vector<int> uniform;
};

FrameScan scan(const FrameRows& rows) {
  FrameScan scan;
  scan.uniform.assign(static_cast<size_t>(rows.height), -1);
  if (rows.drawn_top > 0 || rows.drawn_bottom < rows.height) {
    const int black = scan.palette->index_of(0);
    std::fill(scan.uniform.begin(), scan.uniform.begin() + rows.drawn_top, black);
    std::fill(scan.uniform.begin() + rows.drawn_bottom, scan.uniform.end(), black);
  }
  for (int y = rows.drawn_top; y < rows.drawn_bottom; ++y) {
    if (!scan.palette->collect_row(rows.row(y), rows.width, &scan.uniform[static_cast<size_t>(y)])) {
      scan.palette.reset();
      break;
    }
  }
  return scan;
}

// The picture into `png`, from the header to the end; false when libpng
// failed. `row` holds one row of either kind.
bool encode(const libs::PngCalls& calls, png_structp png, png_infop info, const FrameRows& rows, FrameScan& scan,
            png_byte* row) {
  if (setjmp(*calls.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) return false;
  // Frames are written while the program runs: the fastest deflate level,
  // and rows converted here rather than by libpng's slower general transforms.
  calls.png_set_compression_level(png, 1);
  calls.png_set_filter(png, 0, PNG_FILTER_NONE);
  FramePalette* palette = scan.palette.get();
  const int width = rows.width;
  const int depth = palette ? palette->bit_depth() : 8;
  calls.png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(rows.height), depth,
                     palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_color entries[256];
    for (int i = 0; i < palette->size(); ++i) {
      const uint32_t bgrx = palette->colour(i);
      entries[i] =
          png_color{static_cast<png_byte>(bgrx >> 16), static_cast<png_byte>(bgrx >> 8), static_cast<png_byte>(bgrx)};
    }
    calls.png_set_PLTE(png, info, entries, palette->size());
  }
  calls.png_write_info(png, info);
  for (int y = 0; y < rows.height; ++y) {
    const bool drawn = y >= rows.drawn_top && y < rows.drawn_bottom;
    const uint32_t* in = drawn ? rows.row(y) : nullptr;  // rows never drawn are not read
    if (palette) {
      const int uniform = scan.uniform[static_cast<size_t>(y)];
      switch (depth) {
        case 1: palette_row<1>(*palette, in, uniform, width, row); break;
        case 2: palette_row<2>(*palette, in, uniform, width, row); break;
        case 4: palette_row<4>(*palette, in, uniform, width, row); break;
        default: palette_row<8>(*palette, in, uniform, width, row); break;
      }
    } else if (!drawn) {
      std::memset(row, 0, static_cast<size_t>(width) * 3);
    } else {
      png_byte* out = row;
      for (int x = 0; x < width; ++x, out += 3) {
        const uint32_t bgrx = in[x];
        out[0] = static_cast<png_byte>(bgrx >> 16);
        out[1] = static_cast<png_byte>(bgrx >> 8);
        out[2] = static_cast<png_byte>(bgrx);
      }
    }
    calls.png_write_row(png, row);
  }
  calls.png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool write_png_bgrx(const std::string& path, const FrameRows& rows, std::string* error) {
  if (!libs::png_library()) {
    *error = libs::png_load_error();
    return false;
  }
  const auto& calls = libs::png();
  FrameScan frame = scan(rows);
  std::vector<png_byte> row(static_cast<size_t>(rows.width) * 3);
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  png_structp png = calls.png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? calls.png_create_info_struct(png) : nullptr;
  if (!info) {
    calls.png_destroy_write_struct(&png, nullptr);
    *error = "out of memory";
    return false;
  }
  calls.png_init_io(png, file.get());
  const bool encoded = encode(calls, png, info, rows, frame, row.data());
  calls.png_destroy_write_struct(&png, &info);
  if (!encoded) {
    *error = "the PNG encoder failed";
    return false;
  }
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
  const int width = std::max(1, s.window->client_width);
  const int height = std::max(1, s.window->client_height);
  {
    // Only what was copied into shown since the last frame can differ from
    // it: compared, and brought over when it does.
    std::lock_guard<std::mutex> lock(s.shown_mutex);
    const RECT box = s.changed;
    s.changed = RECT{0, 0, 0, 0};
    const size_t box_width = box.right > box.left ? static_cast<size_t>(box.right - box.left) : 0;
    auto row_at = [&](auto& pixels, int y) { return pixels.data() + static_cast<size_t>(y) * width + box.left; };
    bool same = s.frames_written > 0;  // the first frame is written whatever it holds
    for (int y = box.top; same && y < box.bottom; ++y)
      same = std::memcmp(row_at(s.shown, y), row_at(s.last_frame, y), box_width * 4) == 0;
    if (same) return;
    // The frame before the first is all black, in untouched pages: rows still
    // black stay untouched, and rows of shown never touched are not read.
    const bool first = s.frames_written == 0;
    const gdi::UntouchedRows untouched = first && box_width > 0
                                             ? gdi::UntouchedRows(row_at(s.shown, box.top), static_cast<size_t>(width) * 4,
                                                                  box_width * 4, box.bottom - box.top)
                                             : gdi::UntouchedRows();
    for (int y = box.top; y < box.bottom; ++y) {
      if (first && (untouched.untouched(y - box.top) || gdi::pixels_all_zero(row_at(s.shown, y), box_width))) continue;
      std::memcpy(row_at(s.last_frame, y), row_at(s.shown, y), box_width * 4);
      if (s.frame_rows_top == s.frame_rows_bottom) s.frame_rows_top = s.frame_rows_bottom = y;
      s.frame_rows_top = std::min(s.frame_rows_top, y);
      s.frame_rows_bottom = std::max(s.frame_rows_bottom, y + 1);
    }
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
  const FrameRows rows{s.last_frame.data(), width, height, s.frame_rows_top, s.frame_rows_bottom};
  if (!write_png_bgrx(part, rows, &error) ||
      (std::rename(part.c_str(), path.c_str()) != 0 && (error = std::strerror(errno), true))) {
    std::fprintf(stderr, "bgi: cannot write the frame %s: %s\n", path.c_str(), error.c_str());
    _exit(2);
  }
  ++s.frames_written;
}

}  // namespace user::headless
