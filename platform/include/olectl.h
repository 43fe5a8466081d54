// OLE controls: loading a picture object from a stream (OleLoadPicture) and
// the picture types and error codes that go with it.
#pragma once

#include "ocidl.h"

#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2
#define PICTYPE_ICON 3
#define PICTYPE_ENHMETAFILE 4

#define CTL_E_INVALIDPICTURE ((HRESULT)0x800A01E1L)

// Reads lSize bytes of a picture file from the stream's current position
// (lSize 0: up to the stream's end) and makes a picture object of it: BMP,
// GIF, JPEG, PNG, icon, enhanced metafile, placeable or plain metafile.
STDAPI OleLoadPicture(LPSTREAM lpstream, LONG lSize, BOOL fRunmode, REFIID riid, LPVOID* lplpvObj);
