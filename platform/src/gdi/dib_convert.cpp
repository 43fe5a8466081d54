// Row conversion between DIB pixel formats and GDI's bitmaps.
#include "gdi/dib_convert.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// decode_dib_format refuses any width or height above this, 1,048,576 pixels a side.
constexpr int64_t kMaxDibSide = 1 << 20;

// Packs a colour as 0x00RRGGBB. This is the pixel layout that pixels_to_bitmap_row copies straight
// into 32-bit bitmap rows.
uint32_t rgb_pixel(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// A mask's lowest bit and width, so a field can be widened to 8 bits.
struct MaskField {
  int shift = 0;
  int bits = 0;
};

// Counts the zero bits below the mask and then the run of one bits above them. Mask 0x03E0 gives
// shift 5 and 5 bits. Only the lowest run counts, and a zero mask gives 0 bits, so widen returns
// 0.
MaskField field_of(uint32_t mask) {
  MaskField f;
  if (!mask) return f;
  while (!(mask & 1)) {
    mask >>= 1;
    ++f.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++f.bits;
  }
  return f;
}

uint8_t widen(uint32_t value, const MaskField& f) {
  if (f.bits == 0) return 0;
  // A 32-bit field needs its own mask, because 1u << 32 is undefined.
  const uint32_t field_mask = f.bits >= 32 ? ~0u : (1u << f.bits) - 1;
  uint32_t v = (value >> f.shift) & field_mask;
  // A field of 8 or more bits keeps its top 8 bits.
  if (f.bits >= 8) return static_cast<uint8_t>(v >> (f.bits - 8));
  // Repeat the top bits so full intensity stays 255.
  uint32_t out = 0;
  // Example with 5 bits: 31 repeats to 1023 and shifts right by 2 to 255, while 16 repeats to 528
  // and shifts to 132.
  for (int have = 0; have < 8; have += f.bits) out = (out << f.bits) | v;
  int total = ((8 + f.bits - 1) / f.bits) * f.bits;
  return static_cast<uint8_t>(out >> (total - 8));
}

}  // namespace

// The header size is read first, with memcpy so an unaligned pointer is fine. Size 12 is a core
// header, and 40 up to 1024 bytes is an info header. `f` is reset so no field survives from an
// earlier call.
bool decode_dib_format(const BITMAPINFO* info, DibFormat& f) {
  if (!info) return false;
  f = DibFormat{};
  const auto* base = reinterpret_cast<const uint8_t*>(info);
  DWORD size;
  std::memcpy(&size, base, sizeof size);
  if (size == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER h;
    std::memcpy(&h, base, sizeof h);
    f.width = h.bcWidth;
    f.height = h.bcHeight;
    f.bpp = h.bcBitCount;
    f.entry_size = 3;
  } else if (size >= sizeof(BITMAPINFOHEADER) && size <= 1024) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, base, sizeof h);
    f.width = h.biWidth;
    f.top_down = h.biHeight < 0;
    // A negative height marks a top-down DIB. It is negated in 64 bits, so INT_MIN does not
    // overflow.
    f.height = f.top_down ? -int64_t{h.biHeight} : h.biHeight;
    f.bpp = h.biBitCount;
    f.compression = h.biCompression;
    // biClrUsed is capped at the format's range: 300 colours at 8 bits gives 256.
    if (f.bpp <= 8 && f.bpp > 0 && h.biClrUsed != 0) f.table_count = static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << f.bpp));
  } else {
    return false;
  }
  if (f.width <= 0 || f.height <= 0 || f.width > kMaxDibSide || f.height > kMaxDibSide) return false;
  // The colour table starts right after the header, at its declared size.
  f.table = base + size;
  switch (f.bpp) {
    case 1:
    case 4:
    case 8:
      if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        // RLE8 needs 8 bits and RLE4 needs 4 bits. Both must be bottom-up, so 1-bit RLE and
        // top-down RLE are refused.
        if (f.compression != (f.bpp == 8 ? DWORD{BI_RLE8} : DWORD{BI_RLE4}) || f.top_down) return false;
        BITMAPINFOHEADER h;
        std::memcpy(&h, base, sizeof h);
        // The stream's length comes only from biSizeImage, so an RLE DIB without one is refused.
        if (h.biSizeImage == 0) return false;
        f.rle_bytes = h.biSizeImage;
      } else if (f.compression != BI_RGB) {
        return false;
      }
      if (f.table_count == 0) f.table_count = 1 << f.bpp;
      break;
    case 16:
    case 32:
      if (f.compression == BI_BITFIELDS) {
        // The masks follow a 40-byte header; later headers carry them inside.
        const uint8_t* masks = size == sizeof(BITMAPINFOHEADER) ? base + size : base + sizeof(BITMAPINFOHEADER);
        std::memcpy(f.masks, masks, sizeof f.masks);
      } else if (f.compression == BI_RGB) {
        if (f.bpp == 16) {
          // BI_RGB at 16 bits means 5-5-5, with the top bit unused.
          f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
        } else {
          f.masks[0] = 0xFF0000, f.masks[1] = 0xFF00, f.masks[2] = 0xFF;
        }
      } else {
        return false;
      }
      break;
    case 24:
      if (f.compression != BI_RGB) return false;
      break;
    default:
      return false;
  }
  // Rows are padded to whole DWORDs: 3 pixels at 24 bits is 72 bits, which rounds to 12 bytes.
  f.stride = ((f.width * f.bpp + 31) / 32) * 4;
  return true;
}

void dib_lookup_table(const DibFormat& f, UINT usage, const DcObject* dc, uint32_t lut[256]) {
  // Entries past table_count, and palette indices the DC cannot resolve, stay black.
  std::fill(lut, lut + 256, 0u);
  for (int i = 0; i < f.table_count && i < 256; ++i) {
    if (usage == DIB_PAL_COLORS) {
      uint16_t index;
      // With DIB_PAL_COLORS the table holds 16-bit indices into the DC's palette, not colours.
      std::memcpy(&index, f.table + 2 * i, sizeof index);
      if (dc && dc->palette && index < dc->palette->entries.size()) {
        const PALETTEENTRY& e = dc->palette->entries[index];
        lut[i] = rgb_pixel(e.peRed, e.peGreen, e.peBlue);
      }
    } else {
      const uint8_t* e = f.table + static_cast<ptrdiff_t>(i) * f.entry_size;
      // Table entries are stored blue, green, red.
      lut[i] = rgb_pixel(e[2], e[1], e[0]);
    }
  }
}

void dib_row_to_pixels(const DibFormat& f, const uint32_t lut[256], const uint8_t* row, int64_t count,
                       uint32_t* out) {
  switch (f.bpp) {
    case 1:
      // The leftmost pixel is the most significant bit of each byte.
      for (int64_t x = 0; x < count; ++x) out[x] = lut[(row[x >> 3] >> (7 - (x & 7))) & 1];
      return;
    case 4:
      // The high nibble is the left pixel of each byte.
      for (int64_t x = 0; x < count; ++x) out[x] = lut[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
      return;
    case 8:
      for (int64_t x = 0; x < count; ++x) out[x] = lut[row[x]];
      return;
    case 24:
      for (int64_t x = 0; x < count; ++x, row += 3) out[x] = rgb_pixel(row[2], row[1], row[0]);
      return;
    default:
      break;
  }
  // The default 8-8-8 layout needs no widening; only the top byte is dropped.
  if (f.bpp == 32 && f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF) {
    for (int64_t x = 0; x < count; ++x) {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      out[x] = v & 0xFFFFFF;
    }
    return;
  }
  const MaskField r = field_of(f.masks[0]), g = field_of(f.masks[1]), b = field_of(f.masks[2]);
  for (int64_t x = 0; x < count; ++x) {
    // `v` starts at zero so a 2-byte copy leaves its upper half clear.
    uint32_t v = 0;
    std::memcpy(&v, row + x * (f.bpp / 8), static_cast<size_t>(f.bpp / 8));
    out[x] = rgb_pixel(widen(v, r), widen(v, g), widen(v, b));
  }
}

void bitmap_row_to_pixels(const BitmapObject& b, int y, int count, uint32_t* out) {
  const uint8_t* row = b.row(y);
  // A 32-bit bitmap loses its top byte on the way out. Any other bitmap is read as 1 bit, most
  // significant bit first, with a set bit as white.
  if (b.bits_per_pixel == 32) {
    for (int x = 0; x < count; ++x) {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      out[x] = v & 0xFFFFFF;
    }
    return;
  }
  for (int x = 0; x < count; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0;
}

void pixels_to_bitmap_row(BitmapObject& b, int y, int count, const uint32_t* in) {
  // The bitmap is marked written before its row is changed.
  b.mark_written();
  uint8_t* row = b.row(y);
  if (b.bits_per_pixel == 32) {
    // All four bytes are copied, including whatever top byte the input carries.
    std::memcpy(row, in, static_cast<size_t>(count) * 4);
    return;
  }
  for (int x = 0; x < count; ++x) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    if (mono_from_colorref(colorref_from_pixel(in[x])))
      row[x >> 3] |= bit;
    else
      row[x >> 3] &= static_cast<uint8_t>(~bit);
  }
}

uint8_t DibRowWriter::nearest(uint32_t pixel) {
  // One remembered pixel plus a cache avoid searching the table again. The search uses squared RGB
  // distance, and a tie keeps the lower index. An empty table gives index 0.
  if (pixel == last_pixel_) return last_index_;  // pictures come in runs of one colour
  last_pixel_ = pixel;
  auto it = cache_.find(pixel);
  if (it != cache_.end()) return last_index_ = it->second;
  int best = 0;
  int64_t best_distance = INT64_MAX;
  for (size_t i = 0; i < table_.size(); ++i) {
    int64_t dr = int64_t((pixel >> 16) & 0xFF) - ((table_[i] >> 16) & 0xFF);
    int64_t dg = int64_t((pixel >> 8) & 0xFF) - ((table_[i] >> 8) & 0xFF);
    int64_t db = int64_t(pixel & 0xFF) - (table_[i] & 0xFF);
    int64_t d = dr * dr + dg * dg + db * db;
    if (d < best_distance) best_distance = d, best = static_cast<int>(i);
  }
  cache_.emplace(pixel, static_cast<uint8_t>(best));
  return last_index_ = static_cast<uint8_t>(best);
}

void DibRowWriter::write(const uint32_t* in, int64_t count, uint8_t* row) {
  switch (bpp_) {
    case 1:
    case 4:
    case 8: {
      const int per_byte = 8 / bpp_;
      // The packed bytes are cleared first, because the loop only ORs indices in.
      std::memset(row, 0, static_cast<size_t>((count + per_byte - 1) / per_byte));
      for (int64_t x = 0; x < count; ++x) {
        // Example at 4 bits: x = 0 shifts by 4 into the high nibble and x = 1 by 0.
        const int shift = 8 - bpp_ * (1 + static_cast<int>(x % per_byte));
        row[x / per_byte] |= static_cast<uint8_t>(nearest(in[x]) << shift);
      }
      return;
    }
    case 16:
      for (int64_t x = 0; x < count; ++x) {
        const uint32_t p = in[x];
        // The top 5 bits of each channel are kept in 5-5-5 form: 0xFF8040 becomes red 31, green
        // 16, blue 8.
        const uint16_t v = static_cast<uint16_t>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x1F));
        std::memcpy(row + 2 * x, &v, 2);
      }
      return;
    case 24:
      for (int64_t x = 0; x < count; ++x, row += 3) {
        const uint32_t p = in[x];
        row[0] = static_cast<uint8_t>(p);
        row[1] = static_cast<uint8_t>(p >> 8);
        row[2] = static_cast<uint8_t>(p >> 16);
      }
      return;
    case 32:
      std::memcpy(row, in, static_cast<size_t>(count) * 4);
      return;
    default:
      return;
  }
}

// A DC's own palette that is not stock and not empty comes first, cut or padded with black to
// 2^bpp entries. Next comes black and white, then the fixed 16 or 256 colours.
std::vector<uint32_t> dib_output_table(int bpp, const DcObject* dc, const BitmapObject& source) {
  const size_t n = size_t{1} << bpp;
  std::vector<uint32_t> table;
  if (dc && dc->palette && !dc->palette->stock && !dc->palette->entries.empty()) {
    for (const PALETTEENTRY& e : dc->palette->entries) {
      if (table.size() == n) break;
      table.push_back(rgb_pixel(e.peRed, e.peGreen, e.peBlue));
    }
    table.resize(n, 0);
    return table;
  }
  // A 1-bit source, even one asked for at 4 or 8 bits, gets black and white followed by black
  // padding.
  if (bpp == 1 || source.bits_per_pixel == 1) {
    table = {0x000000, 0xFFFFFF};
    table.resize(n, 0);
    return table;
  }
  if (bpp == 4) {
    // The sixteen colours of a standard VGA palette, in the usual order.
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  }
  // 8 bits: a 6 x 6 x 6 colour cube, then a grey ramp, then black and white.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) table.push_back(rgb_pixel(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)));
  // The 216 cube colours are followed by 38 greys, from 6 at i = 1 to 248 at i = 38. Black and
  // white then make 256 entries.
  for (int i = 1; table.size() < 254; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 255 / 39);
    table.push_back(rgb_pixel(v, v, v));
  }
  table.push_back(0x000000);
  table.push_back(0xFFFFFF);
  return table;
}

}  // namespace gdi
