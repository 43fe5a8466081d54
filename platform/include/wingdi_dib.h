// GDI: device-independent bitmaps and palettes. Names, signatures, structure
// layouts and constant values follow the public Win32 reference.
#pragma once

#include "windef.h"
#include "wingdi.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Structures -----------------------------------------------------------

typedef struct tagRGBQUAD {
  // RGBQUAD stores blue first, the reverse of COLORREF, so a colour-table entry becomes a COLORREF
  // through RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) and not by copying it.
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE, *PRGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // A positive biHeight means the rows run bottom-up, so the first row in memory is the bottom of
  // the image; a negative one means top-down. Each row is padded to 4 bytes: ((biWidth *
  // biBitCount + 31) / 32) * 4, so 10 pixels at 24 bits take (240 + 31) / 32 * 4 = 32 bytes.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // biSizeImage may be 0 for BI_RGB images, whose size follows from the stride and height.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

// bmiColors is declared with one entry but holds the whole colour table: biClrUsed entries, or 1
// << biBitCount when that is 0 and the depth is 8 bits or less, or three DWORD masks for
// BI_BITFIELDS.
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

// The two header kinds are told apart by their first DWORD, which holds the header's own size: 12
// bytes here, 40 for BITMAPINFOHEADER.
typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *PBITMAPCOREHEADER, *LPBITMAPCOREHEADER;

typedef struct tagBITMAPCOREINFO {
  BITMAPCOREHEADER bmciHeader;
  RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO, *PBITMAPCOREINFO, *LPBITMAPCOREINFO;

// The file header is packed on 2-byte boundaries: 14 bytes.
#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // bfOffBits is the byte offset of the pixel bits from the start of the file, which can lie past
  // the colour table.
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

// ---- Constants ------------------------------------------------------------

#define BI_RGB 0L
// BI_RLE8 applies only to 8-bit images and BI_RLE4 only to 4-bit ones, and both require bottom-up
// rows.
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

// With DIB_RGB_COLORS the colour table holds RGBQUAD values; with DIB_PAL_COLORS it holds 16-bit
// indexes into the palette selected in the DC.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Only with CBM_INIT does CreateDIBitmap fill the new bitmap from pjBits and pbmi; without it
// those two are not used.
#define CBM_INIT 0x04L

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// ---- Device-independent bitmaps -------------------------------------------

HBITMAP WINAPI CreateDIBitmap(HDC hdc, CONST BITMAPINFOHEADER* pbmih, DWORD flInit, CONST VOID* pjBits,
                              CONST BITMAPINFO* pbmi, UINT iUsage);
// With lpvBits NULL, GetDIBits fills in the header of lpbmi, which gives a caller the size and
// format to allocate for before a second call.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, CONST VOID* lpBits, CONST BITMAPINFO* lpbmi,
                     UINT ColorUse);
int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, CONST VOID* lpvBits, CONST BITMAPINFO* lpbmi, UINT ColorUse);
int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, CONST VOID* lpBits, CONST BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop);

// ---- Palettes -------------------------------------------------------------

HPALETTE WINAPI CreatePalette(CONST LOGPALETTE* plpal);
// A palette takes effect only once it is selected into a DC and RealizePalette maps it.
// LOGPALETTE's palPalEntry holds palNumEntries entries, so 16 entries need 8 + 15 × 4 = 68 bytes.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
UINT WINAPI RealizePalette(HDC hdc);
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);

#ifdef __cplusplus
}
#endif
