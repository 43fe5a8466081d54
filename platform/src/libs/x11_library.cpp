/*
 * Opens libX11, then libXext, into one Xlib call table the first time it is asked for. libXext is
 * not opened when libX11 failed, and the failure is printed once.
 */
#include "libs/x11_library.h"

namespace libs {
namespace {

const Loaded<XlibCalls>& loaded() {
  static const Loaded<XlibCalls> once = [] {
    Loaded<XlibCalls> l;
    load_into(l, "libX11.so.6", [](SharedLibrary& library, XlibCalls& calls) { ORVA_XLIB_CALLS(ORVA_LIBS_RESOLVE) });
    load_into(l, "libXext.so.6", [](SharedLibrary& library, XlibCalls& calls) { ORVA_XEXT_CALLS(ORVA_LIBS_RESOLVE) });
    report_unusable(l.error);
    return l;
  }();
  return once;
}

}  // namespace

const XlibCalls* xlib_library() { return loaded().get(); }
const std::string& xlib_load_error() { return loaded().error; }

}  // namespace libs
