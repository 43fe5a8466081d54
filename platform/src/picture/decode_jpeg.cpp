#include "picture/decode_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <utility>

#include "libs/picture_libraries.h"

namespace picture {
namespace {

// libjpeg reports errors through a callback that must not return.
struct ErrorTrap {
  jpeg_error_mgr mgr;
  jmp_buf back;
};

[[noreturn]] void on_error(j_common_ptr info) { longjmp(reinterpret_cast<ErrorTrap*>(info->err)->back, 1); }
void on_message(j_common_ptr) {}  // warnings (a corrupt stream drawn partly) stay quiet

// Working memory beyond the output rows (progressive coefficient buffers):
// bounded, so a header that claims 65500 x 65500 fails instead of allocating.
constexpr long kMaxWorkingMemory = 512L << 20;

struct Decoder {
  jpeg_decompress_struct info{};
  ErrorTrap trap{};
  Decoder() {
    info.err = libs::jpeg().jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = on_error;
    trap.mgr.output_message = on_message;
    libs::jpeg().jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(info));
    info.mem->max_memory_to_use = kMaxWorkingMemory;
  }
  ~Decoder() { libs::jpeg().jpeg_destroy_decompress(&info); }
};

// Keeps the APP1 segments (Exif) for the orientation.
void keep_exif(Decoder& d) { libs::jpeg().jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF); }

int orientation_of(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) return exif_orientation(Bytes(m->data, m->data_length));
  return 1;
}

// 5 to 8 turn the stored rows a quarter (or transpose them).
bool swaps_sides(int orientation) { return orientation >= 5; }

// The stored pixels turned upright. Orientation o says where the stored
// first row and column belong: 2 mirrors, 3 turns half, 4 flips, 5
// transposes, 6 turns a quarter clockwise, 7 transposes the other way, 8
// turns a quarter anticlockwise.
RasterImage upright(const RasterImage& stored, int o) {
  RasterImage out;
  const int64_t sw = stored.width, sh = stored.height;
  out.width = static_cast<int>(swaps_sides(o) ? sh : sw);
  out.height = static_cast<int>(swaps_sides(o) ? sw : sh);
  out.pixels.resize(stored.pixels.size());
  for (int64_t uy = 0; uy < out.height; ++uy) {
    uint32_t* dst = out.row(static_cast<int>(uy));
    for (int64_t ux = 0; ux < out.width; ++ux) {
      int64_t sx = ux, sy = uy;
      switch (o) {
        case 2: sx = sw - 1 - ux; break;
        case 3: sx = sw - 1 - ux, sy = sh - 1 - uy; break;
        case 4: sy = sh - 1 - uy; break;
        case 5: sx = uy, sy = ux; break;
        case 6: sx = uy, sy = sh - 1 - ux; break;
        case 7: sx = sw - 1 - uy, sy = sh - 1 - ux; break;
        case 8: sx = sw - 1 - uy, sy = ux; break;
        default: break;
      }
      dst[ux] = stored.row(static_cast<int>(sy))[sx];
    }
  }
  return out;
}

}  // namespace

int exif_orientation(Bytes app1) {
  // "Exif\0\0", then a TIFF header: byte order, 42, the first directory's offset
  static constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (app1.size() < 6 + 8 || !std::equal(kExif, kExif + 6, app1.begin())) return 1;
  const Bytes tiff = app1.subspan(6);
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  auto u16 = [&](size_t at) -> uint32_t {
    if (at + 2 > tiff.size()) return 0;
    return little ? le16(tiff, at) : static_cast<uint32_t>(tiff[at] << 8 | tiff[at + 1]);
  };
  auto u32 = [&](size_t at) -> uint32_t { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
  if (u16(2) != 42) return 1;
  const size_t ifd = u32(4);
  if (ifd < 8 || ifd + 2 > tiff.size()) return 1;
  const size_t entries = u16(ifd);
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = ifd + 2 + 12 * i;
    if (at + 12 > tiff.size()) break;
    if (u16(at) != 0x0112) continue;  // Orientation, a SHORT held in the entry itself
    const uint32_t v = u16(at + 2) == 3 ? u16(at + 8) : 0;
    return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
  }
  return 1;
}

bool read_jpeg_size(Bytes file, int& width, int& height) {
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
  if (!libs::jpeg_library()) return false;
  Decoder d;
  if (setjmp(d.trap.back)) return false;
  libs::jpeg().jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
  keep_exif(d);
  if (libs::jpeg().jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  if (static_cast<uint64_t>(d.info.image_width) * d.info.image_height > plausible_pixels(file.size())) return false;
  width = static_cast<int>(d.info.image_width);
  height = static_cast<int>(d.info.image_height);
  if (swaps_sides(orientation_of(d.info))) std::swap(width, height);
  return width > 0 && height > 0;
}

namespace {

// The rows as stored; `orientation` says how to turn them upright (and
// which way min_width and min_height count).
bool decode_stored(Bytes file, int min_width, int min_height, RasterImage& out, volatile int& orientation) {
  if (!libs::jpeg_library()) return false;
  Decoder d;
  // `volatile`: read after longjmp
  volatile bool started = false;
  volatile JDIMENSION rows_done = 0;
  if (setjmp(d.trap.back)) {
    // a stream that breaks after some rows is drawn partly
    if (started && rows_done > 0) {
      out.note_transparency();
      return true;
    }
    return false;
  }
  libs::jpeg().jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
  keep_exif(d);
  if (libs::jpeg().jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  if (static_cast<uint64_t>(d.info.image_width) * d.info.image_height > plausible_pixels(file.size())) return false;
  orientation = orientation_of(d.info);
  const bool turned = swaps_sides(orientation);
  const int want_width = turned ? min_height : min_width, want_height = turned ? min_width : min_height;

  const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  d.info.scale_denom = 8;
  d.info.scale_num = 8;
  if (want_width > 0 && want_height > 0) {
    for (unsigned n = 1; n < 8; ++n) {
      d.info.scale_num = n;
      libs::jpeg().jpeg_calc_output_dimensions(&d.info);
      if (d.info.output_width >= static_cast<JDIMENSION>(want_width) &&
          d.info.output_height >= static_cast<JDIMENSION>(want_height))
        break;
      d.info.scale_num = 8;
    }
  }
  libs::jpeg().jpeg_start_decompress(&d.info);
  if (!out.allocate(d.info.output_width, d.info.output_height, SIZE_MAX, kOpaqueBlack)) {
    libs::jpeg().jpeg_abort_decompress(&d.info);
    return false;
  }
  started = true;
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out.row(static_cast<int>(d.info.output_scanline)));
    libs::jpeg().jpeg_read_scanlines(&d.info, &row, 1);
    rows_done = d.info.output_scanline;
  }
  if (cmyk) {
    // Adobe writes CMYK inverted (0 = full ink); others do not.
    const bool inverted = d.info.saw_Adobe_marker;
    for (uint32_t& p : out.pixels) {
      uint32_t c = p & 0xFF, m = (p >> 8) & 0xFF, y = (p >> 16) & 0xFF, k = p >> 24;
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      p = bgra(static_cast<uint8_t>(y * k / 255), static_cast<uint8_t>(m * k / 255),
               static_cast<uint8_t>(c * k / 255));
    }
  }  // JCS_EXT_BGRX writes X as 0xFF: opaque already
  libs::jpeg().jpeg_finish_decompress(&d.info);
  out.has_transparency = false;
  return true;
}

}  // namespace

bool decode_jpeg(Bytes file, int min_width, int min_height, RasterImage& out) {
  volatile int orientation = 1;
  if (!decode_stored(file, min_width, min_height, out, orientation)) return false;
  if (orientation != 1) out = upright(out, orientation);
  return true;
}

}  // namespace picture
