/*
 * Opens each picture codec on its own, the first time it is asked for, through a function-local
 * static per family, so the first call also loads and resolves that codec. A failure is printed
 * once on standard error. That family's library call then returns null, and its error call returns
 * the message; the other families are not affected.
 */
#include "libs/picture_libraries.h"

namespace libs {
namespace {

// Each family's lambda has its own type, so each family gets its own instantiation and its own
// static. The reference capture is used only while that static is first initialised.
template <class Calls, class Resolve>
const Loaded<Calls>& loaded_once(const char* soname, Resolve resolve) {
  static const Loaded<Calls> once = [&] {
    Loaded<Calls> l;
    load_into(l, soname, resolve);
    report_unusable(l.error);
    return l;
  }();
  return once;
}

const Loaded<PngCalls>& png_loaded() {
  return loaded_once<PngCalls>("libpng16.so.16",
                               [](SharedLibrary& library, PngCalls& calls) { ORVA_PNG_CALLS(ORVA_LIBS_RESOLVE) });
}
const Loaded<JpegCalls>& jpeg_loaded() {
  return loaded_once<JpegCalls>("libjpeg.so.62",
                                [](SharedLibrary& library, JpegCalls& calls) { ORVA_JPEG_CALLS(ORVA_LIBS_RESOLVE) });
}
const Loaded<GifCalls>& gif_loaded() {
  return loaded_once<GifCalls>("libgif.so.7",
                               [](SharedLibrary& library, GifCalls& calls) { ORVA_GIF_CALLS(ORVA_LIBS_RESOLVE) });
}

}  // namespace

// Null when the codec's library or one of its calls was not found.
const PngCalls* png_library() { return png_loaded().get(); }
const JpegCalls* jpeg_library() { return jpeg_loaded().get(); }
const GifCalls* gif_library() { return gif_loaded().get(); }
const std::string& png_load_error() { return png_loaded().error; }
const std::string& jpeg_load_error() { return jpeg_loaded().error; }
const std::string& gif_load_error() { return gif_loaded().error; }

}  // namespace libs
