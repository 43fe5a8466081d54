/*
 * Builds picture files in memory as byte vectors, from a Pixels grid of 32-bit ARGB values, and
 * hands such bytes to OLE to load and draw. pixels_from_rows turns text rows into pixels through a
 * character legend. The BMP and ICO writers share write_dib, which takes its palette from the
 * pixels' RGB with alpha dropped. PNG goes through libpng and GIF through giflib; each has a
 * variant whose callback fills every row in the file's own layout. EmfWriter and WmfWriter append
 * records to a buffer and patch sizes and counts into the header in finish(), so finish() must
 * come after the last record.
 */
#include "picture_files.h"

#include <gif_lib.h>
#include <png.h>
#include <stdio.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace picture_files {
namespace {

// Little-endian, low byte first, and only the low 16 bits are kept: 0x1234 becomes 34 12.
void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Two put16 calls, low half first, give four little-endian bytes.
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Overwrites four bytes already in the buffer, so that a size can be written once the content
// after it is known; at + 4 must not pass the end.
void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Distinct RGB values in first-seen order, with alpha masked off, so two colours that differ only
// in alpha share one entry.
std::vector<uint32_t> palette_of(const Pixels& p) {
  std::vector<uint32_t> palette;
  for (uint32_t c : p.argb)
    if (std::find(palette.begin(), palette.end(), c & 0xFFFFFF) == palette.end()) palette.push_back(c & 0xFFFFFF);
  return palette;
}

// Compares RGB only; a colour not in the palette gives palette.size().
int index_of(const std::vector<uint32_t>& palette, uint32_t c) {
  return static_cast<int>(std::find(palette.begin(), palette.end(), c & 0xFFFFFF) - palette.begin());
}

// Scales 0..255 to the width of the mask's field, rounding, then shifts it to the mask's lowest
// set bit; e.g. mask 0x7C00 gives shift 10 and max 31, so 200 becomes (6200 + 127) / 255 = 24,
// then 24 << 10. A zero mask returns 0 before ctz, which is undefined for 0.
uint32_t pack(uint32_t argb, uint32_t mask) {  // 8-bit channel into a mask's bits
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  uint32_t max = mask >> shift;
  return ((argb * max + 127) / 255) << shift;
}

// The packed DIB (header, table, bits) without the file header.
Bytes write_dib(const Pixels& p, const BmpOptions& o, std::vector<uint32_t>* table_out = nullptr, int height_factor = 1) {
  Bytes b;
  // Only depths of 8 bits or fewer have a colour table.
  const std::vector<uint32_t> palette = o.bits <= 8 ? palette_of(p) : std::vector<uint32_t>{};
  // The limit is 2^bits: 2 colours for 1 bit, 16 for 4, 256 for 8.
  if (palette.size() > (1u << std::min(o.bits, 8))) throw std::runtime_error("too many colours for the bit depth");
  // The 12-byte core header holds width and height in 16 bits each and has no compression, size or
  // mask fields.
  if (o.core_header) {
    put32(b, 12);
    put16(b, p.width);
    // height_factor is 2 for icons, whose height covers the colour bits and the AND mask that
    // follows them.
    put16(b, p.height * height_factor);
    put16(b, 1);
    put16(b, o.bits);
  } else {
    put32(b, 40);
    put32(b, p.width);
    // A negative height marks rows stored top-down; the cast keeps its two's-complement bits.
    put32(b, static_cast<uint32_t>(o.top_down ? -p.height * height_factor : p.height * height_factor));
    put16(b, 1);
    put16(b, o.bits);
    put32(b, o.compression);
    // Offset 20 of the header; the RLE branch patches it with set32 once the run bytes are
    // written.
    put32(b, 0);  // image size: filled in below for RLE
    put32(b, 2835);
    put32(b, 2835);
    // Colours used: the table written below holds exactly this many entries.
    put32(b, o.bits <= 8 ? static_cast<uint32_t>(palette.size()) : 0);
    put32(b, 0);
    // With compression 3 the colour masks follow the 40-byte header directly; write_bmp counts 12
    // bytes for them.
    if (o.compression == 3)
      for (uint32_t m : o.masks) put32(b, m);
  }
  if (o.bits <= 8) {
    // core tables always hold 2^bits entries
    size_t entries = o.core_header ? (1u << o.bits) : palette.size();
    for (size_t i = 0; i < entries; ++i) {
      uint32_t c = i < palette.size() ? palette[i] : 0;
      b.push_back(c & 0xFF);
      b.push_back((c >> 8) & 0xFF);
      b.push_back((c >> 16) & 0xFF);
      if (!o.core_header) b.push_back(0);
    }
  }
  // Hands the palette to the caller, so that indexes can be matched against the table that was
  // written.
  if (table_out) *table_out = palette;
  // Start of the pixel data, used below to measure the RLE byte count.
  const size_t bits_at = b.size();
  // Encoded mode writes (count, index) pairs, bottom row first whatever top_down says; for RLE4
  // the index fills both nibbles, so every pixel of the run has that colour. A row of A A A B with
  // A at 0 and B at 1 gives 03 00 01 01 00 00.
  if (o.compression == 1 || o.compression == 2) {  // runs of one colour, end of line, end of bitmap
    for (int row = p.height - 1; row >= 0; --row) {
      for (int x = 0; x < p.width;) {
        // A run ends at the row's end, at a change of colour or at 255 pixels, the largest count a
        // byte holds.
        int i = index_of(palette, p.at(x, row)), n = 1;
        while (x + n < p.width && n < 255 && index_of(palette, p.at(x + n, row)) == i) ++n;
        b.push_back(static_cast<uint8_t>(n));
        b.push_back(static_cast<uint8_t>(o.compression == 2 ? (i << 4) | i : i));
        x += n;
      }
      b.push_back(0);
      b.push_back(0);
    }
    b.push_back(0);
    b.push_back(1);
    // Stores the length of the runs, ending marker included, in the header's image-size field.
    set32(b, 20, static_cast<uint32_t>(b.size() - bits_at));
    return b;
  }
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits is 120 bits, rounded up to 4 words,
  // or 16 bytes.
  const size_t stride = ((static_cast<size_t>(p.width) * o.bits + 31) / 32) * 4;
  for (int i = 0; i < p.height; ++i) {
    // Bottom-up order unless top_down, matching the sign of the height written above.
    const int row = o.top_down ? i : p.height - 1 - i;
    Bytes line(stride, 0);
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.at(x, row);
      switch (o.bits) {
        case 1:
          // The leftmost pixel takes the byte's highest bit.
          line[x / 8] |= static_cast<uint8_t>(index_of(palette, c) << (7 - x % 8));
          break;
        case 4:
          // Even x takes the high nibble and odd x the low one.
          line[x / 2] |= static_cast<uint8_t>(index_of(palette, c) << (x % 2 ? 0 : 4));
          break;
        case 8:
          line[x] = static_cast<uint8_t>(index_of(palette, c));
          break;
        case 16: {
          // Without bitfields compression, 16 bits means 5 bits each of red, green and blue.
          uint32_t rm = 0x7C00, gm = 0x03E0, bm = 0x1F;
          if (o.compression == 3) rm = o.masks[0], gm = o.masks[1], bm = o.masks[2];
          uint32_t v = pack((c >> 16) & 0xFF, rm) | pack((c >> 8) & 0xFF, gm) | pack(c & 0xFF, bm);
          line[2 * x] = v & 0xFF;
          line[2 * x + 1] = (v >> 8) & 0xFF;
          break;
        }
        case 24:
          line[3 * x] = c & 0xFF;
          line[3 * x + 1] = (c >> 8) & 0xFF;
          line[3 * x + 2] = (c >> 16) & 0xFF;
          break;
        case 32: {
          uint32_t v = c;
          if (o.compression == 3)
            v = pack((c >> 16) & 0xFF, o.masks[0]) | pack((c >> 8) & 0xFF, o.masks[1]) | pack(c & 0xFF, o.masks[2]);
          // Without masks the ARGB value goes out as B, G, R, A, so alpha sits in the fourth byte.
          for (int k = 0; k < 4; ++k) line[4 * x + k] = static_cast<uint8_t>(v >> (8 * k));
          break;
        }
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

}  // namespace

// Width comes from the first row alone; each character takes the colour of its first legend entry,
// and a character with none throws; no rows at all makes at(0) throw std::out_of_range.
Pixels pixels_from_rows(const std::vector<std::string>& rows, const std::vector<std::pair<char, uint32_t>>& legend) {
  Pixels p;
  p.height = static_cast<int>(rows.size());
  p.width = static_cast<int>(rows.at(0).size());
  for (const std::string& row : rows)
    for (char ch : row) {
      auto it = std::find_if(legend.begin(), legend.end(), [&](const auto& e) { return e.first == ch; });
      if (it == legend.end()) throw std::runtime_error("no colour for a character");
      p.argb.push_back(it->second);
    }
  return p;
}

// Adds the 14-byte file header: 'BM', the file size, a zero reserved field and the offset of the
// pixel data; e.g. 24 bits with a 40-byte header and no table gives an offset of 54.
Bytes write_bmp(const Pixels& p, const BmpOptions& o) {
  Bytes dib = write_dib(p, o);
  size_t header = o.core_header ? 12 : 40 + (o.compression == 3 ? 12 : 0);
  // These sizes must match what write_dib emits: 3 bytes times 2^bits for core tables, 4 bytes per
  // palette entry otherwise.
  size_t table = o.bits <= 8 ? (o.core_header ? 3u << o.bits : 4 * palette_of(p).size()) : 0;
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  put32(b, static_cast<uint32_t>(14 + dib.size()));
  put32(b, 0);
  put32(b, static_cast<uint32_t>(14 + header + table));
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// A one-image icon: a 6-byte directory (reserved 0, type 1, one image), a 16-byte entry, then the
// image at offset 22 = 6 + 16, either as PNG or as a DIB of doubled height followed by its AND
// mask.
Bytes write_ico(const Pixels& p, int bits, bool png) {
  Bytes image;
  if (png) {
    image = write_png(p);
  } else {
    BmpOptions o;
    o.bits = bits;
    image = write_dib(p, o, nullptr, 2);  // 32 bits keep alpha in each pixel's fourth byte
    // Mask rows hold 1 bit per pixel padded to 4 bytes: 20 pixels need (20 + 31) / 32 = 1 word.
    const size_t stride = ((static_cast<size_t>(p.width) + 31) / 32) * 4;
    for (int row = p.height - 1; row >= 0; --row) {
      Bytes line(stride, 0);
      for (int x = 0; x < p.width; ++x)
        if ((p.at(x, row) >> 24) == 0) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      image.insert(image.end(), line.begin(), line.end());
    }
  }
  Bytes b;
  put16(b, 0);
  put16(b, 1);
  put16(b, 1);
  // One byte each, so a side of 256 is written as 0.
  b.push_back(static_cast<uint8_t>(p.width));
  b.push_back(static_cast<uint8_t>(p.height));
  b.push_back(0);
  b.push_back(0);
  put16(b, 1);
  put16(b, static_cast<uint32_t>(bits));
  put32(b, static_cast<uint32_t>(image.size()));
  put32(b, 22);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

// libpng's simplified API; on a little-endian machine each ARGB uint32 lies in memory as B, G, R,
// A, the byte order PNG_FORMAT_BGRA reads.
Bytes write_png(const Pixels& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // The first call only measures; the buffer is then cut to the length actually written.
  if (!png_image_write_get_memory_size(image, size, 0, p.argb.data(), 0, nullptr))
    throw std::runtime_error("png size");
  Bytes b(size);
  if (!png_image_write_to_memory(&image, b.data(), &size, 0, p.argb.data(), 0, nullptr))
    throw std::runtime_error("png write");
  b.resize(size);
  return b;
}

namespace {
// libpng write callback; the io pointer is the Bytes vector set in write_png_rows.
void png_to_vector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
}  // namespace

// The callback writes each row's packed samples into a buffer zeroed before every call, so it may
// OR sub-byte values in. Any libpng error jumps back to the setjmp, which frees the structures and
// throws. When interlaced, libpng asks for 7 passes and every row is requested in each pass.
Bytes write_png_rows(const PngLayout& l, const std::function<void(int y, uint8_t* row)>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png write");
  }
  png_set_write_fn(png, &out, png_to_vector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(l.width), static_cast<png_uint_32>(l.height), l.bit_depth,
               l.color_type, l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  std::vector<png_byte> alphas;
  png_color_16 key{};
  // Each palette entry's top byte becomes its tRNS alpha; trailing 255 values are dropped, because
  // entries past the end of tRNS count as opaque, so alphas {0, 255, 255} leave just {0}.
  if (l.color_type == PNG_COLOR_TYPE_PALETTE) {
    for (uint32_t c : l.palette) {
      plte.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
      alphas.push_back(static_cast<png_byte>(c >> 24));
    }
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    while (!alphas.empty() && alphas.back() == 255) alphas.pop_back();
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  } else if (l.transparent_key >= 0) {
    const uint32_t k = static_cast<uint32_t>(l.transparent_key);
    key.gray = static_cast<png_uint_16>(k);
    key.red = static_cast<png_uint_16>(k >> 16), key.green = static_cast<png_uint_16>((k >> 8) & 0xFF),
    key.blue = static_cast<png_uint_16>(k & 0xFF);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  png_set_filter(png, 0, PNG_FILTER_UP);  // a row like the one above compresses to almost nothing
  const int passes = l.interlaced ? png_set_interlace_handling(png) : 1;
  // The row size follows from the header: e.g. 10 pixels of 2-bit grey need 20 bits, or 3 bytes.
  std::vector<uint8_t> line(png_get_rowbytes(png, info));
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < l.height; ++y) {
      std::fill(line.begin(), line.end(), 0);
      row(y, line.data());
      png_write_row(png, line.data());
    }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Fills in the size from the pixels and packs each pixel into the chosen colour type and depth.
// With no palette given, one is built from whole ARGB values, so colours that differ only in alpha
// get separate entries.
Bytes write_png_as(const Pixels& p, PngLayout l) {
  l.width = p.width;
  l.height = p.height;
  const int channels = l.color_type == PNG_COLOR_TYPE_RGB ? 3 : l.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : l.color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
  const uint32_t max = (1u << l.bit_depth) - 1;
  // Depth 4 gives max 15, so 128 becomes (1920 + 127) / 255 = 8.
  auto level = [&](uint32_t v8) { return (v8 * max + 127) / 255; };  // an 8-bit value at the file's depth
  if (l.color_type == PNG_COLOR_TYPE_PALETTE && l.palette.empty())
    for (uint32_t c : p.argb)
      if (std::find(l.palette.begin(), l.palette.end(), c) == l.palette.end()) l.palette.push_back(c);
  return write_png_rows(l, [&](int y, uint8_t* row) {
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.at(x, y);
      uint32_t samples[4] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24};
      uint32_t values[4];
      int n = 0;
      if (l.color_type == PNG_COLOR_TYPE_PALETTE) {
        values[n++] = static_cast<uint32_t>(std::find(l.palette.begin(), l.palette.end(), c) - l.palette.begin());
      } else {
        // Fully transparent pixels take the key value unscaled, so they match the tRNS key
        // exactly.
        const bool keyed = (c >> 24) == 0 && l.transparent_key >= 0;
        const uint32_t k = static_cast<uint32_t>(l.transparent_key);
        if (l.color_type == PNG_COLOR_TYPE_GRAY || l.color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
          values[n++] = keyed ? k : level(samples[0]);
        else
          for (int i = 0; i < 3; ++i) values[n++] = keyed ? (k >> (16 - 8 * i)) & 0xFF : level(samples[i]);
        if (channels == 2 || channels == 4) values[n++] = level(samples[3]);
      }
      for (int i = 0; i < n; ++i) {
        // Samples are packed in order with no gaps; bits below 16 fill a byte from its high end.
        // At depth 2 with one channel, x = 3 starts at bit 6 and shifts by 8 - 2 - 6 = 0.
        const int64_t bit = (int64_t{x} * channels + i) * l.bit_depth;
        if (l.bit_depth == 16) {
          row[bit / 8] = static_cast<uint8_t>(values[i] >> 8);
          row[bit / 8 + 1] = static_cast<uint8_t>(values[i]);
        } else {
          row[bit / 8] |= static_cast<uint8_t>(values[i] << (8 - l.bit_depth - bit % 8));
        }
      }
    }
  });
}

namespace {
// giflib write callback: the user data is the output vector, and returning n reports that every
// byte was taken.
int write_to_vector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}
}  // namespace

// The palette holds the RGB of pixels whose alpha is not 0, in first-seen order; if any pixel has
// alpha 0, one more entry is added and used as the transparent index.
Bytes write_gif(const Pixels& p, bool interlaced) {
  std::vector<uint32_t> palette;
  int transparent = -1;
  for (uint32_t c : p.argb) {
    if ((c >> 24) == 0) continue;
    if (std::find(palette.begin(), palette.end(), c & 0xFFFFFF) == palette.end()) palette.push_back(c & 0xFFFFFF);
  }
  if (std::any_of(p.argb.begin(), p.argb.end(), [](uint32_t c) { return (c >> 24) == 0; })) {
    transparent = static_cast<int>(palette.size());
    palette.push_back(0x00FF00FF);
  }
  // The colour map size is rounded up to a power of two, at least 2: 5 colours need 8 entries.
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (size_t i = 0; i < palette.size(); ++i)
    map->Colors[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                                  static_cast<GifByteType>(palette[i])};
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_to_vector, &error);
  // GIF89 is needed for the graphics control extension written below.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
  if (transparent >= 0) {
    // No disposal, no user input, no delay, and the extra palette entry as the transparent index.
    GraphicsControlBlock gcb{0, false, 0, transparent};
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  }
  EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlaced, nullptr);
  auto index_row = [&](int row) {
    std::vector<GifPixelType> line(static_cast<size_t>(p.width));
    for (int x = 0; x < p.width; ++x) {
      uint32_t c = p.at(x, row);
      line[x] = static_cast<GifPixelType>((c >> 24) == 0 ? transparent : index_of(palette, c));
    }
    return line;
  };
  // Interlaced lines go out in GIF pass order, every 8th row from 0, then from 4, every 4th from
  // 2, every 2nd from 1; 5 rows go out as 0, 4, 2, 1, 3.
  if (interlaced) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = start[pass]; row < p.height; row += step[pass]) {
        auto line = index_row(row);
        EGifPutLine(gif, line.data(), p.width);
      }
  } else {
    for (int row = 0; row < p.height; ++row) {
      auto line = index_row(row);
      EGifPutLine(gif, line.data(), p.width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Like write_gif, but the caller supplies the colours and writes one index per pixel into a row
// that is zeroed first, with rows asked for in the same interlace order.
Bytes write_gif_rows(int width, int height, const std::vector<uint32_t>& colours, bool interlaced,
                     const std::function<void(int y, uint8_t* indexes)>& row) {
  int size = 2;
  while (size < static_cast<int>(colours.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (size_t i = 0; i < colours.size(); ++i)
    map->Colors[i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                                  static_cast<GifByteType>(colours[i])};
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_to_vector, &error);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  auto put = [&](int y) {
    std::fill(line.begin(), line.end(), 0);
    row(y, line.data());
    EGifPutLine(gif, line.data(), width);
  };
  if (interlaced) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < height; y += step[pass]) put(y);
  } else {
    for (int y = 0; y < height; ++y) put(y);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// JCS_EXT_BGRX reads each ARGB uint32 as four bytes and ignores the fourth, so alpha is dropped.
// The input colour space must be set before jpeg_set_defaults, which reads it, and the sampling
// factors after jpeg_set_colorspace, which resets them. Markers must come after
// jpeg_start_compress and before the first scanline; orientation 0 writes no Exif.
Bytes write_jpeg(const Pixels& p, int quality, bool progressive, bool greyscale, int orientation) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  if (greyscale) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  // no chroma subsampling: flat 8 x 8 blocks then decode to their own colours
  for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  if (orientation) {
    // Exif: a little-endian TIFF header and one directory of one entry,
    // Orientation (0x0112), a SHORT.
    const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                            0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
  }
  while (info.next_scanline < info.image_height) {
    // Each scanline is a row of p.argb read in place, width pixels from next_scanline * width.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(&p.argb[info.next_scanline * p.width]));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // jpeg_mem_dest allocated the output with malloc; it is copied out and then freed.
  Bytes b(buffer, buffer + size);
  free(buffer);
  return b;
}

// The header record is type 1 of 8 + 80 = 88 bytes. finish() patches three of its fields: total
// bytes at offset 48, record count at 52 and the 16-bit handle count at 56.
EmfWriter::EmfWriter(int right, int bottom, int dpi) {
  // EMR_HEADER: bounds, frame, signature, version, bytes, records, handles,
  // reserved, description, palette, device size in pixels and millimetres
  const std::vector<uint32_t> header = {0, 0, 0, 0, 0, 0, static_cast<uint32_t>(right), static_cast<uint32_t>(bottom),
                                        0x464D4520, 0x10000, 0, 0, 0, 0, 0, 0,
                                        static_cast<uint32_t>(dpi * 10), static_cast<uint32_t>(dpi * 10), 254, 254};
  put32(data_, 1);
  put32(data_, 8 + 4 * static_cast<uint32_t>(header.size()));
  for (uint32_t v : header) put32(data_, v);
}

// The size counts the 8-byte type and size fields: 3 parameters give 20 bytes.
void EmfWriter::record(uint32_t type, const std::vector<uint32_t>& params) {
  put32(data_, type);
  put32(data_, 8 + 4 * static_cast<uint32_t>(params.size()));
  for (uint32_t v : params) put32(data_, v);
  ++records_;
}

// Pads the parameters to a multiple of 4, and the size includes the padding: 5 bytes become 8, for
// a record of 16.
void EmfWriter::raw(uint32_t type, const Bytes& params) {
  Bytes padded = params;
  while (padded.size() % 4) padded.push_back(0);
  put32(data_, type);
  put32(data_, 8 + static_cast<uint32_t>(padded.size()));
  data_.insert(data_.end(), padded.begin(), padded.end());
  ++records_;
}

Bytes EmfWriter::finish() {
  // The last parameter, 20, is this record's own size, 8 + 3 * 4.
  record(14, {0, 16, 20});  // EMR_EOF: no palette
  set32(data_, 48, static_cast<uint32_t>(data_.size()));
  set32(data_, 52, records_);
  data_[56] = static_cast<uint8_t>(handles);
  data_[57] = static_cast<uint8_t>(handles >> 8);
  return data_;
}

// The optional 22-byte placeable header holds a key, a zero handle, the bounds and units per inch,
// a zero reserved field and a checksum: the XOR of its first ten 16-bit words. The 18-byte
// standard header follows.
WmfWriter::WmfWriter(bool placeable, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch)
    : placeable_(placeable) {
  if (placeable) {
    put32(data_, 0x9AC6CDD7);
    put16(data_, 0);
    for (int16_t v : {left, top, right, bottom}) put16(data_, static_cast<uint16_t>(v));
    put16(data_, inch);
    put32(data_, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(data_[i] | (data_[i + 1] << 8));
    put16(data_, sum);
  }
  // type 1 (memory), header 9 words, version 0x300; size and counts set by finish()
  for (uint16_t v : {1, 9, 0x300, 0, 0, 0, 0, 0, 0}) put16(data_, v);
}

// Sizes are in 16-bit words: a 32-bit size and a function word make 3, plus one word per
// parameter, so 2 parameters give 5.
void WmfWriter::record(uint16_t function, const std::vector<int16_t>& params) {
  uint32_t words = 3 + static_cast<uint32_t>(params.size());
  put32(data_, words);
  put16(data_, function);
  for (int16_t v : params) put16(data_, static_cast<uint16_t>(v));
  max_record_ = std::max(max_record_, words);
}

// Ends with function 0, then patches the standard header, which sits 22 bytes further on after a
// placeable header: the size in words from h + 6, which leaves the placeable header out, the
// object count at h + 10, the largest record at h + 12.
Bytes WmfWriter::finish(uint16_t objects) {
  record(0, {});
  const size_t h = placeable_ ? 22 : 0;
  set32(data_, h + 6, static_cast<uint32_t>((data_.size() - h) / 2));
  data_[h + 10] = static_cast<uint8_t>(objects);
  data_[h + 11] = static_cast<uint8_t>(objects >> 8);
  set32(data_, h + 12, max_record_);
  return data_;
}

// Copies the bytes into movable global memory; the stream is created to free that memory on its
// own release, so the block is freed by hand only when no stream was made. The HRESULT is reported
// only once OleLoadPicture has run; on success the caller holds the returned reference.
IPicture* load_picture(const Bytes& bytes, HRESULT* result) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return nullptr;
  void* to = GlobalLock(block);
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
    GlobalFree(block);
    return nullptr;
  }
  IPicture* picture = nullptr;
  HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(&picture));
  stream->Release();
  if (result) *result = hr;
  return SUCCEEDED(hr) ? picture : nullptr;
}

// Renders the whole HIMETRIC source: starting at y = h with height -h flips the HIMETRIC y axis so
// the picture is drawn upright.
HRESULT render_whole(IPicture* picture, HDC dc, int x, int y, int cx, int cy) {
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  return picture->Render(dc, x, y, cx, cy, 0, h, w, -h, nullptr);
}

}  // namespace picture_files
