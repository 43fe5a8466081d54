// Xlib and its shared-memory extension, opened when the X11 backend is chosen:
// a headless program never maps them.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <string>

#include "libs/shared_library.h"

namespace libs {

// X-macro list of the core Xlib entry points: each name is handed to the macro passed in as X, so
// XlibCalls expands it with ORVA_LIBS_POINTER and a name added here becomes a member there with no
// other change.
#define ORVA_XLIB_CALLS(X)  \
  X(XAllocSizeHints)        \
  X(XAllocWMHints)          \
  X(XChangeProperty)        \
  X(XCheckTypedWindowEvent) \
  X(XClearWindow)           \
  X(XCloseDisplay)          \
  X(XCreateFontCursor)      \
  X(XCreateGC)              \
  X(XCreateImage)           \
  X(XCreateWindow)          \
  X(XDefineCursor)          \
  X(XDestroyWindow)         \
  X(XDrawLine)              \
  X(XDrawRectangle)         \
  X(XDrawString)            \
  X(XFillRectangle)         \
  X(XFlush)                 \
  X(XFree)                  \
  X(XFreeCursor)            \
  X(XFreeFont)              \
  X(XFreeGC)                \
  X(XGetWindowAttributes)   \
  X(XGetWindowProperty)     \
  X(XGrabKeyboard)          \
  X(XGrabPointer)           \
  X(XIconifyWindow)         \
  X(XInitThreads)           \
  X(XInternAtoms)           \
  X(XLoadQueryFont)         \
  X(XLookupKeysym)          \
  X(XLookupString)          \
  X(XMapRaised)             \
  X(XMapWindow)             \
  X(XMoveWindow)            \
  X(XNextEvent)             \
  X(XOpenDisplay)           \
  X(XPending)               \
  X(XPutImage)              \
  X(XQueryKeymap)           \
  X(XQueryPointer)          \
  X(XSendEvent)             \
  X(XSetClassHint)          \
  X(XSetErrorHandler)       \
  X(XSetFont)               \
  X(XSetForeground)         \
  X(XSetInputFocus)         \
  X(XSetWMNormalHints)      \
  X(XSetWMProperties)       \
  X(XSetWMProtocols)        \
  X(XSetWindowBackgroundPixmap) \
  X(XStoreName)             \
  X(XSync)                  \
  X(XTextWidth)             \
  X(XTranslateCoordinates)  \
  X(XUndefineCursor)        \
  X(XUngrabKeyboard)        \
  X(XUngrabPointer)         \
  X(XWithdrawWindow)        \
  X(XkbKeycodeToKeysym)     \
  X(XkbSetDetectableAutoRepeat)

// The shared-memory extension's entry points, kept as a separate list but expanded into the same
// XlibCalls struct as the core calls.
#define ORVA_XEXT_CALLS(X) \
  X(XShmAttach)            \
  X(XShmCreateImage)       \
  X(XShmDetach)            \
  X(XShmPutImage)          \
  X(XShmQueryVersion)

// One member per listed call, in list order, core Xlib first and then the extension; both lists
// are reached through one object.
struct XlibCalls {
  ORVA_XLIB_CALLS(ORVA_LIBS_POINTER)
  ORVA_XEXT_CALLS(ORVA_LIBS_POINTER)
};

// Loads the libraries on the first call; null when they cannot be used, and
// xlib_load_error() then says why.
const XlibCalls* xlib_library();
// xlib() below dereferences xlib_library() without a check, so callers must first have seen
// xlib_library() return non-null; this message is for the null case.
const std::string& xlib_load_error();

// The calls, once xlib_library() has answered.
inline const XlibCalls& xlib() { return *xlib_library(); }

}  // namespace libs
