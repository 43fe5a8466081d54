// The picture codecs (libpng, libjpeg, giflib), each opened the first time a
// picture of its kind is read or written.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <string>

#include "libs/shared_library.h"

namespace libs {

// The sonames below carry the interface these headers describe.
static_assert(PNG_LIBPNG_VER_SONUM == 16, "libpng16.so.16 expected");
static_assert(JPEG_LIB_VERSION == 62, "libjpeg.so.62 expected");
static_assert(GIFLIB_MAJOR == 5, "libgif.so.7 expected");

#define ORVA_PNG_CALLS(X)      \
  X(png_create_info_struct)    \
  X(png_create_read_struct)    \
  X(png_create_write_struct)   \
  X(png_destroy_read_struct)   \
  X(png_destroy_write_struct)  \
  X(png_error)                 \
  X(png_get_IHDR)              \
  X(png_get_PLTE)              \
  X(png_get_channels)          \
  X(png_get_io_ptr)            \
  X(png_get_rowbytes)          \
  X(png_get_tRNS)              \
  X(png_init_io)               \
  X(png_longjmp)               \
  X(png_read_info)             \
  X(png_read_row)              \
  X(png_set_IHDR)              \
  X(png_set_compression_level) \
  X(png_set_filter)            \
  X(png_set_PLTE)              \
  X(png_set_longjmp_fn)        \
  X(png_set_read_fn)           \
  X(png_write_end)             \
  X(png_write_info)            \
  X(png_write_row)

#define ORVA_JPEG_CALLS(X)       \
  X(jpeg_CreateDecompress)       \
  X(jpeg_abort_decompress)       \
  X(jpeg_calc_output_dimensions) \
  X(jpeg_destroy_decompress)     \
  X(jpeg_finish_decompress)      \
  X(jpeg_mem_src)                \
  X(jpeg_read_header)            \
  X(jpeg_read_scanlines)         \
  X(jpeg_save_markers)           \
  X(jpeg_start_decompress)       \
  X(jpeg_std_error)

#define ORVA_GIF_CALLS(X) \
  X(DGifCloseFile)        \
  X(DGifExtensionToGCB)   \
  X(DGifGetExtension)     \
  X(DGifGetExtensionNext) \
  X(DGifGetImageDesc)     \
  X(DGifGetLine)          \
  X(DGifGetRecordType)    \
  X(DGifOpen)

struct PngCalls {
  ORVA_PNG_CALLS(ORVA_LIBS_POINTER)
};
struct JpegCalls {
  ORVA_JPEG_CALLS(ORVA_LIBS_POINTER)
};
struct GifCalls {
  ORVA_GIF_CALLS(ORVA_LIBS_POINTER)
};

// Each loads its library on the first call; null when it cannot be used, and
// the matching *_error() then says why.
const PngCalls* png_library();
const JpegCalls* jpeg_library();
const GifCalls* gif_library();
const std::string& png_load_error();
const std::string& jpeg_load_error();
const std::string& gif_load_error();

// The calls, once the matching *_library() has answered.
inline const PngCalls& png() { return *png_library(); }
inline const JpegCalls& jpeg() { return *jpeg_library(); }
inline const GifCalls& gif() { return *gif_library(); }

}  // namespace libs
