#include "libs/x11_library.h"

namespace libs {
namespace {

const Loaded<XlibCalls>& loaded() {
  static const Loaded<XlibCalls> once = [] {
    Loaded<XlibCalls> l;
    auto& calls = l.calls;
    {
      SharedLibrary library("libX11.so.6");
      ORVA_XLIB_CALLS(ORVA_LIBS_RESOLVE)
      l.error = library.error();
    }
    if (l.error.empty()) {
      SharedLibrary library("libXext.so.6");
      ORVA_XEXT_CALLS(ORVA_LIBS_RESOLVE)
      l.error = library.error();
    }
    report_unusable(l.error);
    return l;
  }();
  return once;
}

}  // namespace

const XlibCalls* xlib_library() { return loaded().get(); }
const std::string& xlib_load_error() { return loaded().error; }

}  // namespace libs
