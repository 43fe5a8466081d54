#include "libs/picture_libraries.h"

namespace libs {
namespace {

#define ORVA_LIBS_LOADER(Calls, soname, list)     \
  const Loaded<Calls>& loaded_##Calls() {         \
    static const Loaded<Calls> once = [] {        \
      Loaded<Calls> l;                            \
      auto& calls = l.calls;                      \
      SharedLibrary library(soname);              \
      list(ORVA_LIBS_RESOLVE)                     \
      l.error = library.error();                  \
      report_unusable(l.error);                   \
      return l;                                   \
    }();                                          \
    return once;                                  \
  }

ORVA_LIBS_LOADER(PngCalls, "libpng16.so.16", ORVA_PNG_CALLS)
ORVA_LIBS_LOADER(JpegCalls, "libjpeg.so.62", ORVA_JPEG_CALLS)
ORVA_LIBS_LOADER(GifCalls, "libgif.so.7", ORVA_GIF_CALLS)

}  // namespace

const PngCalls* png_library() { return loaded_PngCalls().get(); }
const JpegCalls* jpeg_library() { return loaded_JpegCalls().get(); }
const GifCalls* gif_library() { return loaded_GifCalls().get(); }
const std::string& png_load_error() { return loaded_PngCalls().error; }
const std::string& jpeg_load_error() { return loaded_JpegCalls().error; }
const std::string& gif_load_error() { return loaded_GifCalls().error; }

}  // namespace libs
