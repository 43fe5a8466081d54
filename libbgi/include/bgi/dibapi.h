/* DIB utilities and BMP file routines of the BGI graphics layer.
 *
 * A DIB travels as a HANDLE to one movable global memory block holding a
 * packed DIB: a BITMAPINFOHEADER (or a 12-byte BITMAPCOREHEADER), its colour
 * table and the pixel rows. Every handle a function returns belongs to the
 * caller, who frees it with DestroyDIB; functions taking an LPSTR expect the
 * address of a locked packed DIB (GlobalLock). Failures return null (0) and
 * show nothing.
 *
 *   HANDLE dib = LoadDIB("picture.bmp");
 *   if (dib) { ... SaveDIB(dib, "copy.bmp"); DestroyDIB(dib); }
 */
#ifndef BGI_DIBAPI_H
#define BGI_DIBAPI_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the file routines. Success is also 0 (ERR_MIN). */
enum {
    ERR_MIN = 0,
    ERR_NOT_DIB = 0,
    ERR_MEMORY,
    ERR_READ,
    ERR_LOCK,
    ERR_OPEN,
    ERR_CREATEPAL,
    ERR_GETDC,
    ERR_CREATEDDB,
    ERR_STRETCHBLT,
    ERR_STRETCHDIBITS,
    ERR_SETDIBITSTODEVICE,
    ERR_STARTDOC,
    ERR_NOGDIMODULE,
    ERR_SETABORTPROC,
    ERR_STARTPAGE,
    ERR_NEWFRAME,
    ERR_ENDPAGE,
    ERR_ENDDOC,
    ERR_SETDIBITS,
    ERR_FILENOTFOUND,
    ERR_INVALIDHANDLE,
    ERR_DIBFUNCTION,
    ERR_MAX
};

/* ---- DIB utilities ------------------------------------------------------ */

/* An empty DIB (black colour table, all pixels 0); the bit count is rounded
 * up to 1, 4, 8 or 24, and anything above 24 gives 4. */
HANDLE CreateDIB(DWORD dwWidth, DWORD dwHeight, WORD wBitCount);
LPSTR FindDIBBits(LPSTR lpDIB);          /* first byte of the pixel rows */
DWORD DIBWidth(LPSTR lpDIB);
DWORD DIBHeight(LPSTR lpDIB);
WORD PaletteSize(LPSTR lpDIB);           /* bytes of colour table */
WORD DIBNumColors(LPSTR lpDIB);          /* entries in the colour table */
HPALETTE CreateDIBPalette(HANDLE hDIB);  /* null for a DIB without colour table */
HBITMAP DIBToBitmap(HANDLE hDIB, HPALETTE hPal);
HANDLE BitmapToDIB(HBITMAP hBitmap, HPALETTE hPal);  /* bottom-up, 1, 4, 8 or 24 bits */
int PalEntriesOnDevice(HDC hDC);         /* 256 at most: see dibutil.cpp */
HPALETTE GetSystemPalette(void);
HANDLE AllocRoomForDIB(BITMAPINFOHEADER bi, HBITMAP hBitmap);
HANDLE ChangeDIBFormat(HANDLE hDIB, WORD wBitCount, DWORD dwCompression);
HANDLE ChangeBitmapFormat(HBITMAP hBitmap, WORD wBitCount, DWORD dwCompression, HPALETTE hPal);

/* ---- BMP files ---------------------------------------------------------- */

HANDLE LoadDIB(LPCSTR lpFileName);       /* "File not found" box when it cannot be opened */
HANDLE ReadDIBFile(HANDLE hFile);        /* from the file's current position */
WORD SaveDIB(HANDLE hDib, LPCSTR lpFileName);
WORD DestroyDIB(HANDLE hDib);

#ifdef __cplusplus
}
#endif

#endif /* BGI_DIBAPI_H */
