/*
 * Loads FreeType, then fontconfig, into one call table on the first call, once per process through
 * a function-local static. fontconfig is skipped when FreeType failed, and the first error is
 * printed once.
 */
#include "libs/font_libraries.h"

namespace libs {
namespace {

const Loaded<FontCalls>& loaded() {
  static const Loaded<FontCalls> once = [] {
    Loaded<FontCalls> l;
    load_into(l, "libfreetype.so.6",
              [](SharedLibrary& library, FontCalls& calls) { ORVA_FREETYPE_CALLS(ORVA_LIBS_RESOLVE) });
    load_into(l, "libfontconfig.so.1",
              [](SharedLibrary& library, FontCalls& calls) { ORVA_FONTCONFIG_CALLS(ORVA_LIBS_RESOLVE) });
    report_unusable(l.error);
    return l;
  }();
  return once;
}

}  // namespace

const FontCalls* font_libraries() { return loaded().get(); }
const std::string& fonts_load_error() { return loaded().error; }

}  // namespace libs
