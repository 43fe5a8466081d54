// GDI: device contexts, bitmaps, pens, brushes, regions and the drawing
// calls, software-rendered into memory bitmaps. Names, signatures, structures
// and constant values follow the public Win32 reference.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Structures -----------------------------------------------------------

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

// ---- Constants ------------------------------------------------------------

#define CLR_INVALID 0xFFFFFFFF
// The failure values are all ones rather than zero: GDI_ERROR and CLR_INVALID as numbers,
// HGDI_ERROR as a handle. Results have to be checked against them and not only for NULL.
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Object types (GetObjectType, GetCurrentObject)
#define OBJ_PEN 1
// GetObjectType returns one of these OBJ_* values; GetCurrentObject takes the pen, brush, palette,
// font and bitmap kinds among them.
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13
#define OBJ_COLORSPACE 14

// Stock objects
#define WHITE_BRUSH 0
// These are indexes for GetStockObject. The objects it returns are shared, and deleting one is not
// needed.
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Pen styles
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style word holds its style in the low nibble, the end cap in bits 8 to 11, the join in
// bits 12 to 15 and the pen type in bits 16 to 19. PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT |
// PS_JOIN_MITER is 0x00012201, and the cap and join bits matter only for geometric pens.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brush styles and hatches
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
// For BS_HATCHED, LOGBRUSH.lbHatch holds one of the HS_* indexes below; for BS_PATTERN it holds a
// bitmap handle.
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Background modes
#define TRANSPARENT 1
// With OPAQUE, the gaps in styled lines and hatches and the cells behind text are painted in the
// DC's background colour; with TRANSPARENT they are left as they were.
#define OPAQUE 2

// Binary raster operations (SetROP2)
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
// Each R2_* code is one boolean combination of the pen colour and the destination pixel.
// R2_COPYPEN draws the pen colour as it is, and R2_XORPEN draws pen ^ destination, so drawing the
// same shape twice restores the original pixels.
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations (BitBlt, StretchBlt, PatBlt)
#define SRCCOPY (DWORD)0x00CC0020
#define SRCPAINT (DWORD)0x00EE0086
#define SRCAND (DWORD)0x008800C6
#define SRCINVERT (DWORD)0x00660046
#define SRCERASE (DWORD)0x00440328
#define NOTSRCCOPY (DWORD)0x00330008
#define NOTSRCERASE (DWORD)0x001100A6
#define MERGECOPY (DWORD)0x00C000CA
#define MERGEPAINT (DWORD)0x00BB0226
// PatBlt accepts only operations that use no source, such as PATCOPY, PATINVERT, DSTINVERT,
// BLACKNESS and WHITENESS. BitBlt and StretchBlt accept all of them.
#define PATCOPY (DWORD)0x00F00021
#define PATPAINT (DWORD)0x00FB0A09
#define PATINVERT (DWORD)0x005A0049
#define DSTINVERT (DWORD)0x00550009
#define BLACKNESS (DWORD)0x00000042
#define WHITENESS (DWORD)0x00FF0062

// Polygon fill modes
#define ALTERNATE 1
// For a five-pointed star drawn as one self-crossing polygon, ALTERNATE leaves the central
// pentagon unfilled because it is enclosed twice, while WINDING fills it because its winding
// number is non-zero.
#define WINDING 2

// Flood fill types
#define FLOODFILLBORDER 0
// FLOODFILLBORDER spreads until it meets pixels of the given colour; FLOODFILLSURFACE spreads only
// over pixels that have that colour.
#define FLOODFILLSURFACE 1

// Region types and CombineRgn modes
#define ERROR 0
// ERROR (0) is the failure result shared by the region calls; the other three values describe the
// region's shape after a successful call.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
// With RGN_COPY, CombineRgn copies hrgnSrc1 and ignores hrgnSrc2.
#define RGN_COPY 5

// GetDeviceCaps indexes
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
// LOGPIXELSX and LOGPIXELSY give dots per inch, HORZRES and VERTRES the size in pixels, and
// HORZSIZE and VERTSIZE the size in millimetres.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
// The PHYSICAL* indexes give the whole page size and the unprintable margin in device units, which
// is what a printer DC needs to place output.
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// RASTERCAPS bits
#define RC_BITBLT 1
// RASTERCAPS returns these bits ORed together, so test each with &.
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// Stretch modes
#define BLACKONWHITE 1
// When StretchBlt shrinks an image, BLACKONWHITE ANDs the pixels it drops (keeping black),
// WHITEONBLACK ORs them, COLORONCOLOR discards them, and HALFTONE averages them.
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Arc directions
#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

// ---- Device contexts and objects ------------------------------------------

HDC WINAPI CreateCompatibleDC(HDC hdc);
// DeleteDC is for DCs from CreateCompatibleDC, while GetDC is paired with ReleaseDC. Deselect the
// objects you selected into a DC before deleting it.
BOOL WINAPI DeleteDC(HDC hdc);
// GetDC and ReleaseDC belong to USER on Windows; here they live in GDI so the
// screen DC, GetDC(NULL), works without USER or any display.
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

// Give CreateCompatibleBitmap the original DC, not a fresh memory DC: a memory DC starts with a
// 1×1 monochrome bitmap selected, and a bitmap made compatible with it comes out monochrome.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Each row of lpBits is padded to a whole number of 16-bit words.
HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, CONST VOID* lpBits);
// SelectObject returns the object it replaced. Reselect that object before deleting your own, so
// the DC never holds a deleted object.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
HGDIOBJ WINAPI GetStockObject(int i);
// With pv NULL, GetObjectA returns the number of bytes the object's description needs, which lets
// a caller size the buffer for a variable-length EXTLOGPEN first.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
DWORD WINAPI GetObjectType(HGDIOBJ h);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
int WINAPI GetDeviceCaps(HDC hdc, int index);
BOOL WINAPI GdiFlush(void);
LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, CONST VOID* pvBits);

// ---- Pens and brushes -----------------------------------------------------

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
// cStyle and pstyle are used only with PS_USERSTYLE; otherwise pass 0 and NULL.
HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, CONST LOGBRUSH* plbrush, DWORD cStyle, CONST DWORD* pstyle);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
// A pattern brush keeps using hbm, so the bitmap is deleted only after the brush.
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
HBRUSH WINAPI CreateBrushIndirect(CONST LOGBRUSH* plbrush);

// ---- DC state -------------------------------------------------------------

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
// The Set* calls return the value they replace, so one call yields what to restore afterwards.
// SetBkColor and SetTextColor return CLR_INVALID on failure.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
int WINAPI SetROP2(HDC hdc, int rop2);
int WINAPI GetROP2(HDC hdc);
int WINAPI SetPolyFillMode(HDC hdc, int mode);
int WINAPI GetPolyFillMode(HDC hdc);
int WINAPI SetStretchBltMode(HDC hdc, int mode);
int WINAPI GetStretchBltMode(HDC hdc);
// LineTo starts from the current position and ends at the new one, drawing up to but not including
// the end point. MoveToEx stores the previous position in lppt unless lppt is NULL.
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
// The viewport origin shifts logical coordinates to device coordinates: with the origin at (100,
// 50), logical (10, 10) lands on device (110, 60), which is the conversion LPtoDP and DPtoLP
// apply.
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);

// ---- Regions and clipping -------------------------------------------------

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
// As with RECT, a rectangular region excludes its right and bottom edges: CreateRectRgn(0, 0, 10,
// 10) covers 100 pixels.
HRGN WINAPI CreateRectRgnIndirect(CONST RECT* lprect);
BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
// SelectClipRgn copies the region, so the caller still owns hrgn and deletes it; passing NULL
// removes clipping.
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
// GetClipRgn returns 0 when the DC has no clip region and 1 after copying it into hrgn, which has
// to exist already.
int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
int WINAPI GetClipBox(HDC hdc, LPRECT lprect);

// ---- Drawing --------------------------------------------------------------

BOOL WINAPI LineTo(HDC hdc, int x, int y);
// Polyline neither uses nor moves the current position, unlike LineTo.
BOOL WINAPI Polyline(HDC hdc, CONST POINT* apt, int cpt);
// Rectangle and Ellipse draw the outline with the selected pen and fill the inside with the
// selected brush; NULL_BRUSH gives an outline only.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
// By default, Arc runs counter-clockwise along the ellipse bounded by (x1, y1) and (x2, y2), from
// where the ray toward (x3, y3) meets it to where the ray toward (x4, y4) meets it.
BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL WINAPI Polygon(HDC hdc, CONST POINT* apt, int cpt);
// FillRect paints with hbr and ignores the selected pen, which leaves the DC's selected objects
// unchanged.
int WINAPI FillRect(HDC hDC, CONST RECT* lprc, HBRUSH hbr);
BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF color);
BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);
// SetPixel returns the colour it actually set, which can be the nearest match available, while
// SetPixelV only reports success. GetPixel returns CLR_INVALID for a point outside the clip
// region.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// StretchBlt scales the source rectangle into the destination using the DC's stretch mode; a
// negative width or height mirrors the image.
BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop);
// PatBlt fills with the selected brush combined with the destination according to rop.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

// ---- Printing -------------------------------------------------------------
// A printer DC (from PrintDlgA with PD_RETURNDC) draws into a page of the
// chosen paper at the printer's resolution; EndDoc hands the pages to the
// printing system as one job.

#define CCHDEVICENAME 32
// Both name fields are fixed 32-byte arrays, and a name filling all 32 bytes has no terminator.
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

// DEVMODEA.dmFields
#define DM_ORIENTATION 0x00000001
// dmFields says which DEVMODEA members hold meaningful values; set the matching bit whenever you
// change a member.
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_COPIES 0x00000100
#define DM_PRINTQUALITY 0x00000400
#define DM_YRESOLUTION 0x00002000
#define DM_FORMNAME 0x00010000

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
// DMPAPER_USER means the size comes from dmPaperLength and dmPaperWidth instead of from a paper
// number.
#define DMPAPER_A4 9
#define DMPAPER_USER 256

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // dmSize covers the record itself; the driver's own data follows it, so the full block takes
  // dmSize + dmDriverExtra bytes.
  WORD dmSize;
  WORD dmDriverExtra;  // bytes of driver data right after the record
  DWORD dmFields;
  // The printer fields and the display fields overlay the same bytes, so writing dmPosition
  // overwrites dmOrientation through dmPaperLength.
  union {
    struct {
      short dmOrientation;
      short dmPaperSize;
      short dmPaperLength;  // tenths of a millimetre
      // A4 is 2100 tenths of a millimetre wide by 2970 long.
      short dmPaperWidth;
      short dmScale;
      short dmCopies;
      short dmDefaultSource;
      short dmPrintQuality;  // positive: horizontal dots per inch
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  short dmColor;
  short dmDuplex;
  short dmYResolution;  // vertical dots per inch
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEA, *PDEVMODEA, *LPDEVMODEA;

// cbSize must be sizeof(DOCINFOA); a NULL lpszOutput sends the job to the device.
typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, *LPDOCINFOA;

// StartDocA returns a positive job id on success and SP_ERROR on failure; the page calls return
// SP_ERROR on failure as well.
#define SP_ERROR (-1)

// Calls go in this order: StartDocA, then one StartPage and EndPage pair for each page, then
// EndDoc. AbortDoc takes EndDoc's place to throw the job away.
int WINAPI StartDocA(HDC hdc, CONST DOCINFOA* lpdi);
int WINAPI StartPage(HDC hdc);
int WINAPI EndPage(HDC hdc);
int WINAPI EndDoc(HDC hdc);
int WINAPI AbortDoc(HDC hdc);

#ifdef __cplusplus
}
#endif
