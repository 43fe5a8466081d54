// BMP files and packed DIBs: core (12-byte) and info headers up to version 5;
// 1, 4, 8, 16, 24 and 32 bits per pixel; BI_RGB, BI_RLE8, BI_RLE4,
// BI_BITFIELDS; bottom-up and top-down rows. Icons reuse it for their images.
//
// Every size and offset comes from the file, so each one is checked against
// the bytes really there before use. A file cut short inside its pixels is
// drawn partly: the rows it holds, the rest opaque black.
#include <algorithm>
#include <array>
#include <bit>

#include "picture/raster_image.h"

namespace picture {
namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

struct DibLayout {
  int64_t width = 0;
  int64_t height = 0;  // rows of the colour image (an icon's header counts its mask too)
  bool top_down = false;
  unsigned bit_count = 0;
  uint32_t compression = kRgb;
  size_t header_size = 0;
  size_t palette_offset = 0;
  size_t palette_entry = 4;  // 3 for core headers
  size_t palette_count = 0;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  bool has_masks = false;
};

// A channel described by a bit mask, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    max = m >> shift;
    // non-contiguous masks are treated as their lowest contiguous run
    max = (max & (max + 1)) == 0 ? max : (1u << std::countr_one(max)) - 1;
  }
  uint8_t get(uint32_t v) const {
    if (!mask) return 0;
    uint32_t c = (v >> shift) & max;
    return static_cast<uint8_t>(max == 255 ? c : (c * 255 + max / 2) / max);
  }
};

bool read_layout(Bytes dib, bool icon, DibLayout& l) {
  if (dib.size() < 12) return false;
  l.header_size = le32(dib, 0);
  if (l.header_size == 12) {
    l.width = le16(dib, 4);
    l.height = le16s(dib, 6);
    l.bit_count = le16(dib, 10);
    l.palette_entry = 3;
  } else if (l.header_size >= 40 && l.header_size <= dib.size()) {
    l.width = le32s(dib, 4);
    l.height = le32s(dib, 8);
    l.bit_count = le16(dib, 14);
    l.compression = le32(dib, 16);
    uint32_t clr_used = le32(dib, 32);
    l.palette_count = clr_used;
    if (l.compression == kBitfields || l.compression == kAlphaBitfields) {
      size_t n = l.compression == kAlphaBitfields ? 4 : 3;
      // version 2+ headers hold the masks; a 40-byte header is followed by them
      size_t at = 40;
      if (l.header_size == 40) {
        if (dib.size() < 40 + n * 4) return false;
        l.header_size = 40 + n * 4;  // the colour table (if any) follows the masks
      } else if (l.header_size < 40 + n * 4) {
        return false;
      }
      for (size_t i = 0; i < n; ++i) l.masks[i] = le32(dib, at + 4 * i);
      l.has_masks = true;
    }
  } else {
    return false;
  }
  if (l.width <= 0 || l.height == 0 || l.height == INT32_MIN) return false;
  if (l.height < 0) {
    l.top_down = true;
    l.height = -l.height;
  }
  if (icon) {
    l.height /= 2;
    if (l.height == 0) return false;
  }
  switch (l.bit_count) {
    case 1:
    case 4:
    case 8:
      if (l.palette_count == 0 || l.palette_count > (1u << l.bit_count)) l.palette_count = 1u << l.bit_count;
      break;
    case 16:
    case 24:
    case 32:
      // a colour table here is only a hint for palette devices: skip it
      if (l.palette_count > 256) return false;
      break;
    default:
      return false;
  }
  bool ok_compression = l.compression == kRgb || (l.compression == kRle8 && l.bit_count == 8) ||
                        (l.compression == kRle4 && l.bit_count == 4) ||
                        ((l.compression == kBitfields || l.compression == kAlphaBitfields) &&
                         (l.bit_count == 16 || l.bit_count == 32));
  if (!ok_compression) return false;
  if ((l.compression == kRle8 || l.compression == kRle4) && l.top_down) return false;  // not allowed for RLE
  l.palette_offset = l.header_size;
  return true;
}

std::vector<uint32_t> read_palette(Bytes dib, const DibLayout& l) {
  std::vector<uint32_t> palette(l.bit_count <= 8 ? (1u << l.bit_count) : 0, kOpaqueBlack);
  size_t count = l.bit_count <= 8 ? l.palette_count : 0;
  for (size_t i = 0; i < count; ++i) {
    size_t at = l.palette_offset + i * l.palette_entry;
    if (at + 3 > dib.size()) break;  // entries the file does not hold stay black
    palette[i] = bgra(dib[at], dib[at + 1], dib[at + 2]);
  }
  return palette;
}

int64_t row_bytes(int64_t width, unsigned bits) { return ((width * bits + 31) / 32) * 4; }

// Uncompressed rows; a row the file does not hold stays as allocated.
// `alpha_byte`: 32-bit BI_RGB rows carry alpha in their fourth byte (icons).
void read_rows(Bytes bits, const DibLayout& l, const std::vector<uint32_t>& palette, bool alpha_byte,
               RasterImage& img) {
  const int64_t stride = row_bytes(l.width, l.bit_count);
  const size_t used = static_cast<size_t>((l.width * l.bit_count + 7) / 8);
  uint32_t rm = 0x7C00, gm = 0x03E0, bm = 0x001F, am = 0;
  if (l.bit_count == 32) rm = 0xFF0000, gm = 0xFF00, bm = 0xFF, am = alpha_byte ? 0xFF000000u : 0;
  if (l.has_masks) rm = l.masks[0], gm = l.masks[1], bm = l.masks[2], am = l.masks[3];
  const Channel r(rm), g(gm), b(bm), a(am);
  for (int64_t i = 0; i < l.height; ++i) {
    const size_t at = static_cast<size_t>(i * stride);
    if (at + used > bits.size()) break;
    const uint8_t* src = bits.data() + at;
    uint32_t* dst = img.row(static_cast<int>(l.top_down ? i : l.height - 1 - i));
    for (int64_t x = 0; x < l.width; ++x) {
      switch (l.bit_count) {
        case 1:
          dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
          break;
        case 8:
          dst[x] = palette[src[x]];
          break;
        case 16: {
          uint32_t v = static_cast<uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
          dst[x] = bgra(b.get(v), g.get(v), r.get(v), am ? a.get(v) : 255);
          break;
        }
        case 24:
          dst[x] = bgra(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
          break;
        case 32: {
          uint32_t v = static_cast<uint32_t>(src[4 * x]) | (static_cast<uint32_t>(src[4 * x + 1]) << 8) |
                       (static_cast<uint32_t>(src[4 * x + 2]) << 16) | (static_cast<uint32_t>(src[4 * x + 3]) << 24);
          dst[x] = bgra(b.get(v), g.get(v), r.get(v), am ? a.get(v) : 255);
          break;
        }
      }
    }
  }
}

// RLE8/RLE4: runs and absolute runs are cut at the row's end, a delta or an
// end-of-line past the last row ends the picture. Pixels the stream skips take
// colour 0 of the table (as a bitmap made from it shows them).
void read_rle(Bytes bits, const DibLayout& l, const std::vector<uint32_t>& palette, RasterImage& img) {
  std::fill(img.pixels.begin(), img.pixels.end(), palette[0]);
  const bool four = l.compression == kRle4;
  int64_t x = 0, y = 0;  // y counts from the bottom row
  size_t at = 0;
  auto put = [&](unsigned index) {
    if (x < l.width && y < l.height) img.row(static_cast<int>(l.height - 1 - y))[x] = palette[index];
    ++x;
  };
  while (at + 2 <= bits.size() && y < l.height) {
    unsigned count = bits[at], value = bits[at + 1];
    at += 2;
    if (count > 0) {  // encoded run
      for (unsigned i = 0; i < count && x < l.width; ++i)
        put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // delta
        if (at + 2 > bits.size()) return;
        x += bits[at];
        y += bits[at + 1];
        at += 2;
        break;
      default: {  // absolute run of `value` pixels, padded to a word
        size_t bytes = four ? (value + 1) / 2 : value;
        size_t padded = (bytes + 1) & ~size_t{1};
        for (unsigned i = 0; i < value && x < l.width; ++i) {
          size_t k = at + (four ? i / 2 : i);
          if (k >= bits.size()) return;
          put(four ? ((i & 1) ? bits[k] & 0xF : bits[k] >> 4) : bits[k]);
        }
        at += padded;
        break;
      }
    }
  }
}

}  // namespace

bool decode_dib(Bytes dib, size_t bits_offset, bool icon, size_t file_bytes, RasterImage& out) {
  DibLayout l;
  if (!read_layout(dib, icon, l)) return false;
  if (!out.allocate(l.width, l.height, file_bytes, kOpaqueBlack)) return false;
  const size_t palette_bytes = l.bit_count <= 8 ? l.palette_count * l.palette_entry : 0;
  if (bits_offset < l.palette_offset) {  // 0, or an offset inside the headers: right after the table
    size_t skip = (l.bit_count > 8 ? le32(dib, 32) * 4 : 0);  // an optional table for deep DIBs
    bits_offset = l.palette_offset + palette_bytes + (l.header_size >= 40 ? skip : 0);
  }
  if (bits_offset > dib.size()) return false;
  const std::vector<uint32_t> palette = read_palette(dib, l);
  Bytes bits = dib.subspan(bits_offset);
  if (l.compression == kRle8 || l.compression == kRle4)
    read_rle(bits, l, palette, out);
  else
    read_rows(bits, l, palette, icon && l.bit_count == 32 && !l.has_masks, out);

  if (icon) {
    // 32-bit icons carry alpha; the others (and 32-bit ones whose alpha is all
    // zero) take transparency from the AND mask: a 1 bit shows the destination.
    bool alpha = false;
    if (l.bit_count == 32)
      alpha = std::any_of(out.pixels.begin(), out.pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
    if (!alpha) {
      for (uint32_t& p : out.pixels) p |= 0xFF000000u;
      const int64_t mask_stride = row_bytes(l.width, 1);
      const size_t mask_at = static_cast<size_t>(row_bytes(l.width, l.bit_count) * l.height);
      Bytes mask = bits.size() > mask_at ? bits.subspan(mask_at) : Bytes{};
      for (int64_t i = 0; i < l.height; ++i) {
        size_t at = static_cast<size_t>(i * mask_stride);
        if (at + static_cast<size_t>((l.width + 7) / 8) > mask.size()) break;  // missing mask rows: opaque
        uint32_t* dst = out.row(static_cast<int>(l.height - 1 - i));
        for (int64_t x = 0; x < l.width; ++x)
          if ((mask[at + (x >> 3)] >> (7 - (x & 7))) & 1) dst[x] = kClear;
      }
    }
  }
  out.note_transparency();
  return true;
}

bool decode_bmp_file(Bytes file, RasterImage& out) {
  if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') return false;
  uint32_t off_bits = le32(file, 10);
  Bytes dib = file.subspan(14);
  // bfOffBits counts from the file's start; 0 or a value inside the headers
  // means "right after the colour table"
  size_t bits_offset = off_bits >= 14 ? off_bits - 14 : 0;
  return decode_dib(dib, bits_offset, false, file.size(), out);
}

}  // namespace picture
