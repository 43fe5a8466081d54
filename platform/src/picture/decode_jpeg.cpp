#include "picture/decode_jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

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
    info.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = on_error;
    trap.mgr.output_message = on_message;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxWorkingMemory;
  }
  ~Decoder() { jpeg_destroy_decompress(&info); }
};

}  // namespace

bool read_jpeg_size(Bytes file, int& width, int& height) {
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
  Decoder d;
  if (setjmp(d.trap.back)) return false;
  jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  if (static_cast<uint64_t>(d.info.image_width) * d.info.image_height > plausible_pixels(file.size())) return false;
  width = static_cast<int>(d.info.image_width);
  height = static_cast<int>(d.info.image_height);
  return width > 0 && height > 0;
}

bool decode_jpeg(Bytes file, int min_width, int min_height, RasterImage& out) {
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
  jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  if (static_cast<uint64_t>(d.info.image_width) * d.info.image_height > plausible_pixels(file.size())) return false;

  const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  d.info.scale_denom = 8;
  d.info.scale_num = 8;
  if (min_width > 0 && min_height > 0) {
    for (unsigned n = 1; n < 8; ++n) {
      d.info.scale_num = n;
      jpeg_calc_output_dimensions(&d.info);
      if (d.info.output_width >= static_cast<JDIMENSION>(min_width) &&
          d.info.output_height >= static_cast<JDIMENSION>(min_height))
        break;
      d.info.scale_num = 8;
    }
  }
  jpeg_start_decompress(&d.info);
  if (!out.allocate(d.info.output_width, d.info.output_height, SIZE_MAX, kOpaqueBlack)) {
    jpeg_abort_decompress(&d.info);
    return false;
  }
  started = true;
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out.row(static_cast<int>(d.info.output_scanline)));
    jpeg_read_scanlines(&d.info, &row, 1);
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
  jpeg_finish_decompress(&d.info);
  out.has_transparency = false;
  return true;
}

}  // namespace picture
