// libcups, loaded the first time printing needs it instead of at every
// program's start: it brings some thirty libraries with it (Kerberos, Avahi,
// GnuTLS, D-Bus and theirs), which made a window program start several
// times slower although most never print.
#pragma once

#include <cups/cups.h>

namespace print {

#define ORVA_CUPS_CALLS(X)                                                                                      \
  X(cupsCancelJob2)                                                                                             \
  X(cupsCopyDestInfo)                                                                                           \
  X(cupsCreateJob)                                                                                              \
  X(cupsEncryption)                                                                                             \
  X(cupsFindDestDefault)                                                                                        \
  X(cupsFinishDocument)                                                                                         \
  X(cupsFreeDestInfo)                                                                                           \
  X(cupsFreeDests)                                                                                              \
  X(cupsGetDestMediaBySize)                                                                                     \
  X(cupsGetDestMediaDefault)                                                                                    \
  X(cupsGetDests2)                                                                                              \
  X(cupsGetNamedDest)                                                                                           \
  X(cupsGetOption)                                                                                              \
  X(cupsServer)                                                                                                 \
  X(cupsStartDocument)                                                                                          \
  X(cupsWriteRequestData)                                                                                       \
  X(httpClose)                                                                                                  \
  X(httpConnect2)                                                                                               \
  X(httpSetTimeout)                                                                                             \
  X(ippGetResolution)                                                                                           \
  X(ippPort)                                                                                                    \
  X(pwgMediaForSize)

// The calls the print area makes, with libcups's own signatures.
struct CupsLibrary {
#define ORVA_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  ORVA_CUPS_CALLS(ORVA_CUPS_POINTER)
#undef ORVA_CUPS_POINTER
};

// The library, loaded once; null when it is not installed or lacks a call,
// which printing then treats as a scheduler it cannot reach.
const CupsLibrary* cups_library();

}  // namespace print
