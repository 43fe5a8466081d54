// PNG through libpng, row by row: rows are read raw (no libpng transforms)
// and only the pixels a RowSink keeps are converted, so a picture of any
// size libpng accepts draws at the cost of one row and the destination.
// Adam7 passes are read as they are stored and each pixel goes to its place.
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <vector>

#include "libs/picture_libraries.h"
#include "picture/raster_image.h"
#include "picture/sampled_rows.h"

namespace picture {
namespace {

struct MemoryReader {
  Bytes data;
  size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemoryReader*>(libs::png().png_get_io_ptr(png));
  if (n > r->data.size() - r->at) libs::png().png_error(png, "file cut short");
  std::copy_n(r->data.data() + r->at, n, out);
  r->at += n;
}

[[noreturn]] void on_error(png_structp png, png_const_charp) {
  libs::png().png_longjmp(png, 1);
  std::abort();  // not reached: png_longjmp does not return
}
void on_warning(png_structp, png_const_charp) {}  // a damaged ancillary chunk stays quiet

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  MemoryReader memory;
  explicit Reader(Bytes file) : memory{file} {
    png = libs::png().png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (png) info = libs::png().png_create_info_struct(png);
    if (info) libs::png().png_set_read_fn(png, &memory, read_from_memory);
  }
  ~Reader() { libs::png().png_destroy_read_struct(&png, &info, nullptr); }
};

// What a raw row's samples mean, as 0xAARRGGBB.
struct PixelFormat {
  int color_type = 0, depth = 8, channels = 1;
  uint32_t palette[256] = {};  // PALETTE: entries with their tRNS alpha
  bool keyed = false;          // GRAY / RGB: one colour is transparent
  uint32_t key[3] = {};        // its raw samples

  uint32_t sample(const uint8_t* row, int64_t x, int c) const {
    const int64_t index = x * channels + c;
    if (depth == 16) return static_cast<uint32_t>(row[2 * index] << 8 | row[2 * index + 1]);
    if (depth == 8) return row[index];
    const int64_t bit = index * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
  }
  uint32_t to8(uint32_t v) const {
    if (depth == 16) return (v * 255 + 32767) / 65535;
    return depth == 8 ? v : v * 255 / ((1u << depth) - 1);
  }
  uint32_t pixel(const uint8_t* row, int64_t x) const {
    switch (color_type) {
      case PNG_COLOR_TYPE_PALETTE:
        return palette[sample(row, x, 0) & 0xFF];
      case PNG_COLOR_TYPE_GRAY: {
        const uint32_t v = sample(row, x, 0), g = to8(v);
        return bgra(static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g),
                    keyed && v == key[0] ? 0 : 255);
      }
      case PNG_COLOR_TYPE_GRAY_ALPHA: {
        const uint32_t g = to8(sample(row, x, 0));
        return bgra(static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g),
                    static_cast<uint8_t>(to8(sample(row, x, 1))));
      }
      case PNG_COLOR_TYPE_RGB: {
        const uint32_t r = sample(row, x, 0), g = sample(row, x, 1), b = sample(row, x, 2);
        const bool clear = keyed && r == key[0] && g == key[1] && b == key[2];
        return bgra(static_cast<uint8_t>(to8(b)), static_cast<uint8_t>(to8(g)), static_cast<uint8_t>(to8(r)),
                    clear ? 0 : 255);
      }
      default:  // RGB_ALPHA
        return bgra(static_cast<uint8_t>(to8(sample(row, x, 2))), static_cast<uint8_t>(to8(sample(row, x, 1))),
                    static_cast<uint8_t>(to8(sample(row, x, 0))), static_cast<uint8_t>(to8(sample(row, x, 3))));
    }
  }
};

// Reads the header and what the rows need to be understood.
bool read_format(Reader& r, PictureFacts& facts, PixelFormat& f) {
  libs::png().png_read_info(r.png, r.info);
  png_uint_32 width = 0, height = 0;
  int interlace = 0;
  libs::png().png_get_IHDR(r.png, r.info, &width, &height, &f.depth, &f.color_type, &interlace, nullptr, nullptr);
  f.channels = libs::png().png_get_channels(r.png, r.info);
  facts.width = width, facts.height = height;
  facts.interlaced = interlace == PNG_INTERLACE_ADAM7;
  facts.may_be_transparent = (f.color_type & PNG_COLOR_MASK_ALPHA) != 0;
  if (f.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp plte = nullptr;
    int n = 0;
    if (!libs::png().png_get_PLTE(r.png, r.info, &plte, &n)) return false;
    png_bytep alpha = nullptr;
    int n_alpha = 0;
    libs::png().png_get_tRNS(r.png, r.info, &alpha, &n_alpha, nullptr);
    for (int i = 0; i < 256; ++i) f.palette[i] = kOpaqueBlack;  // an index past the table: black
    for (int i = 0; i < n && i < 256; ++i)
      f.palette[i] = bgra(plte[i].blue, plte[i].green, plte[i].red, i < n_alpha && alpha ? alpha[i] : 255);
    facts.may_be_transparent = n_alpha > 0;
  } else if (png_color_16p key = nullptr; libs::png().png_get_tRNS(r.png, r.info, nullptr, nullptr, &key) && key &&
                                          (f.color_type == PNG_COLOR_TYPE_GRAY || f.color_type == PNG_COLOR_TYPE_RGB)) {
    f.keyed = true;
    f.key[0] = f.color_type == PNG_COLOR_TYPE_GRAY ? key->gray : key->red;
    f.key[1] = key->green, f.key[2] = key->blue;
    facts.may_be_transparent = true;
  }
  return width > 0 && height > 0;
}

}  // namespace

bool read_png_facts(Bytes file, PictureFacts& facts) {
  if (!libs::png_library()) return false;
  Reader r(file);
  if (!r.info) return false;
  PixelFormat format;
  if (setjmp(*libs::png().png_set_longjmp_fn(r.png, longjmp, sizeof(jmp_buf)))) return false;
  return read_format(r, facts, format);
}

bool decode_png_rows(Bytes file, RowSink& sink) {
  if (!libs::png_library()) return false;
  Reader r(file);
  if (!r.info) return false;
  PictureFacts facts;
  PixelFormat format;
  // Made before setjmp and never reassigned: what longjmp leaves is defined.
  const auto line_store = std::make_unique<std::vector<uint8_t>>();
  std::vector<uint8_t>& line = *line_store;
  volatile bool some_rows = false;
  if (setjmp(*libs::png().png_set_longjmp_fn(r.png, longjmp, sizeof(jmp_buf))))
    return some_rows;  // cut short or damaged: the rows read so far stay
  if (!read_format(r, facts, format)) return false;
  line.resize(libs::png().png_get_rowbytes(r.png, r.info));
  const int64_t w = facts.width, h = facts.height;
  if (!facts.interlaced) {
    for (int64_t y = 0; y < h; ++y) {
      libs::png().png_read_row(r.png, line.data(), nullptr);
      some_rows = true;
      if (sink.wants(y)) sink.row(y, 0, 1, w, [&](int64_t x) { return format.pixel(line.data(), x); });
    }
    return true;
  }
  // Each pass holds the pixels of a grid; libpng leaves out empty passes.
  for (int pass = 0; pass < 7; ++pass) {
    const int64_t columns = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
    if (columns == 0 || rows == 0) continue;
    for (int64_t k = 0; k < rows; ++k) {
      libs::png().png_read_row(r.png, line.data(), nullptr);
      some_rows = true;
      const int64_t y = PNG_PASS_START_ROW(pass) + k * (int64_t{1} << PNG_PASS_ROW_SHIFT(pass));
      if (sink.wants(y))
        sink.row(y, PNG_PASS_START_COL(pass), int64_t{1} << PNG_PASS_COL_SHIFT(pass), columns,
                 [&](int64_t x) { return format.pixel(line.data(), x); });
    }
  }
  return true;
}

bool decode_png(Bytes file, RasterImage& out) {
  PictureFacts facts;
  if (!read_png_facts(file, facts) || !out.allocate(facts.width, facts.height, file.size(), kClear)) return false;
  const Sampling all = identity_sampling(out.width, out.height);
  RowSink sink(all, out.pixels.data(), false);
  if (!decode_png_rows(file, sink)) return false;
  out.note_transparency();
  return true;
}

}  // namespace picture
