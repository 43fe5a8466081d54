#include "libs/font_libraries.h"

namespace libs {
namespace {

const Loaded<FontCalls>& loaded() {
  static const Loaded<FontCalls> once = [] {
    Loaded<FontCalls> l;
    auto& calls = l.calls;
    {
      SharedLibrary library("libfreetype.so.6");
      ORVA_FREETYPE_CALLS(ORVA_LIBS_RESOLVE)
      l.error = library.error();
    }
    if (l.error.empty()) {
      SharedLibrary library("libfontconfig.so.1");
      ORVA_FONTCONFIG_CALLS(ORVA_LIBS_RESOLVE)
      l.error = library.error();
    }
    report_unusable(l.error);
    return l;
  }();
  return once;
}

}  // namespace

const FontCalls* font_libraries() { return loaded().get(); }
const std::string& fonts_load_error() { return loaded().error; }

}  // namespace libs
