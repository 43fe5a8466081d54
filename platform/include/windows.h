// The Win32 subset libbgi uses, implemented on Linux by platform/.
// Names, signatures, structures and constant values follow the public Win32
// reference, so code written against this header also builds against the
// system's windows.h on Windows.
#pragma once

#include "windef.h"
#if __has_include("winbase.h")
#include "winbase.h"
#endif
#if __has_include("wingdi.h")
#include "wingdi.h"
#endif
#if __has_include("wingdi_text.h")
#include "wingdi_text.h"
#endif
#if __has_include("winuser.h")
#include "winuser.h"
#endif
#if __has_include("commdlg_print.h")
#include "commdlg_print.h"
#endif
