// DIB utilities: create, inspect and convert packed DIBs (one movable global
// memory block: header, colour table, pixel rows). A block is locked only
// inside one function; every handle handed out belongs to the caller.
#include <windows.h>

#include <assert.h>
#include <string.h>

#include "bgi/dibapi.h"

namespace {

// Movable, so GlobalReAlloc can grow the block while it is unlocked. Zero-filled, so a fresh
// block's colour table and pixel rows start as zeros.
const UINT kDibBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;
const WORD kPaletteVersion = 0x300;

// Bytes per pixel row, padded to 4.
DWORD row_size(DWORD width, DWORD bit_count) { return ((width * bit_count + 31) / 32) * 4; }

// Reads the leading size field with memcpy, which assumes no alignment of lpDIB. Only a size of
// exactly sizeof(BITMAPINFOHEADER) counts as an info header; every other size is read as a
// BITMAPCOREHEADER by the functions below.
bool is_info_header(LPSTR lpDIB) {
    DWORD size;
    memcpy(&size, lpDIB, sizeof size);
    return size == sizeof(BITMAPINFOHEADER);
}

WORD bit_count_of(LPSTR lpDIB) {
    return is_info_header(lpDIB) ? reinterpret_cast<LPBITMAPINFOHEADER>(lpDIB)->biBitCount
                                 : reinterpret_cast<LPBITMAPCOREHEADER>(lpDIB)->bcBitCount;
}

// The first DWORD of either header is also that header's length, so the colour table starts this
// many bytes in.
DWORD header_size(LPSTR lpDIB) {
    DWORD size;
    memcpy(&size, lpDIB, sizeof size);
    return size;
}

// Rounds up to a depth a DIB here may have: 2 becomes 4, 5 becomes 8, and 9 to 32 all become 24.
WORD rounded_bit_count(WORD bits) {
    if (bits <= 1) return 1;
    if (bits <= 4) return 4;
    if (bits <= 8) return 8;
    return 24;
}

// Colour-table bytes of an info header that is not yet inside a block.
WORD palette_size_of(const BITMAPINFOHEADER& bi) {
    // Lets a header on the stack go through PaletteSize, which only reads it, so a block's
    // colour-table size is known before the block exists. For example, an 8-bit header with
    // biClrUsed 0 gives 256 × 4 = 1024.
    return PaletteSize(reinterpret_cast<LPSTR>(const_cast<BITMAPINFOHEADER*>(&bi)));
}

// GHND makes the block movable and zero-filled. Its sizeof(DWORD) × (entries + 2) bytes cover the
// two WORD fields, one four-byte PALETTEENTRY per entry and one spare DWORD: 256 entries take 1032
// bytes.
HGLOBAL allocate_logpalette(WORD entries) {
    return GlobalAlloc(GHND, sizeof(DWORD) * (entries + 2));
}

// The screen DC with a palette selected (and realised) for one conversion;
// the destructor puts the previous palette back.
struct ScreenWithPalette {
    // Null when GetDC fails; the constructor and destructor then skip all GDI work.
    HDC dc;
    HPALETTE previous = nullptr;
    // Passed to SelectPalette when the old palette goes back, choosing background mode.
    bool background_restore;
    // The palette is selected in the foreground and realised so GDI maps colours through it. With
    // no palette, only the DC's current one is realised.
    ScreenWithPalette(HPALETTE palette, bool restore_as_background) : dc(GetDC(nullptr)), background_restore(restore_as_background) {
        if (dc && palette) previous = SelectPalette(dc, palette, FALSE);
        if (dc) RealizePalette(dc);
    }
    // Puts back and realises the previous palette only if one was replaced, then releases the DC.
    // Copying is deleted so the DC is released exactly once.
    ~ScreenWithPalette() {
        if (!dc) return;
        if (previous) {
            SelectPalette(dc, previous, background_restore ? TRUE : FALSE);
            RealizePalette(dc);
        }
        ReleaseDC(nullptr, dc);
    }
    ScreenWithPalette(const ScreenWithPalette&) = delete;
    ScreenWithPalette& operator=(const ScreenWithPalette&) = delete;
};

// The (bit count, compression) a format request settles on; false when the
// pair is not accepted. own_bits: the DIB's own bit count, 0 for a bitmap.
bool settle_format(WORD requested, DWORD compression, WORD own_bits, bool for_dib, WORD& bits, DWORD& out_compression) {
    out_compression = compression;
    switch (requested) {
    // 0 keeps the DIB's own depth and allows RLE only when it matches, e.g. BI_RLE8 on an 8-bit
    // DIB. A bitmap has no depth of its own, so its depth is taken from the compression and BI_RGB
    // is refused.
    case 0:
        if (for_dib) {
            bits = own_bits;
            return compression == BI_RGB || (compression == BI_RLE4 && own_bits == 4) ||
                   (compression == BI_RLE8 && own_bits == 8);
        }
        if (compression == BI_RLE4) bits = 4;
        else if (compression == BI_RLE8) bits = 8;
        else return false;
        return true;
    case 1:
    case 24:
        bits = requested;
        return compression == BI_RGB;
    case 4:
        bits = 4;
        return compression == BI_RGB || compression == BI_RLE4;
    case 8:
        bits = 8;
        return compression == BI_RGB || compression == BI_RLE8;
    // Any other depth, e.g. 16 or 32, is refused.
    default:
        return false;
    }
}

// biSizeImage and the colour counts stay zero for GetDIBits or AllocRoomForDIB to fill in.
BITMAPINFOHEADER header_for(const BITMAP& bm, WORD bits, DWORD compression) {
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = bm.bmWidth;
    bi.biHeight = bm.bmHeight;
    bi.biPlanes = 1;
    bi.biBitCount = bits;
    bi.biCompression = compression;
    return bi;
}

// Fills a block made by AllocRoomForDIB with the bitmap's pixels in the
// block's format; false (block freed) when GDI refuses.
bool fill_from_bitmap(HANDLE block, HBITMAP bitmap, HPALETTE palette, bool palette_given) {
    LPSTR lpDIB = static_cast<LPSTR>(GlobalLock(block));
    if (!lpDIB) return false;
    int lines;
    {
        // The inner scope releases the screen DC, putting its palette back, before the block is
        // unlocked.
        ScreenWithPalette screen(palette_given ? palette : nullptr, true);
        LPBITMAPINFOHEADER bi = reinterpret_cast<LPBITMAPINFOHEADER>(lpDIB);
        // GetDIBits takes the format from the block's header and writes rows after its colour
        // table. It returns the number of scan lines copied; without a DC, lines is 0.
        lines = screen.dc ? GetDIBits(screen.dc, bitmap, 0, static_cast<UINT>(bi->biHeight), FindDIBBits(lpDIB),
                                      reinterpret_cast<LPBITMAPINFO>(bi), DIB_RGB_COLORS)
                          : 0;
    }
    GlobalUnlock(block);
    return lines != 0;
}

}  // namespace

extern "C" {

// Builds a zero-filled BI_RGB DIB with only its header written. The handle is returned unlocked
// and belongs to the caller.
HANDLE CreateDIB(DWORD dwWidth, DWORD dwHeight, WORD wBitCount) {
    // Depths above 24 fall back to 4 bits.
    WORD bits = wBitCount > 24 ? 4 : rounded_bit_count(wBitCount);
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = static_cast<LONG>(dwWidth);
    bi.biHeight = static_cast<LONG>(dwHeight);
    bi.biPlanes = 1;
    bi.biBitCount = bits;
    bi.biCompression = BI_RGB;
    // The header's fields are signed and a DIB's sizes (biSizeImage, a BMP
    // file's bfSize) 32-bit: a DIB they cannot describe is not made, rather
    // than made small with a header that lies about it.
    const unsigned long long rows = ((static_cast<unsigned long long>(dwWidth) * bits + 31) / 32) * 4 * dwHeight;
    // Example: 10 × 3 pixels at 8 bits gives rows of (80 + 31) / 32 × 4 = 12 bytes, 36 in all;
    // adding 40 + 1024 gives 1100.
    const unsigned long long length = bi.biSize + palette_size_of(bi) + rows;
    if (dwWidth > 0x7FFFFFFF || dwHeight > 0x7FFFFFFF || length > 0xFFFFFFFF - sizeof(BITMAPFILEHEADER)) return nullptr;
    HANDLE hDIB = GlobalAlloc(kDibBlockFlags, static_cast<SIZE_T>(length));
    if (!hDIB) return nullptr;
    LPBITMAPINFOHEADER lpbi = static_cast<LPBITMAPINFOHEADER>(GlobalLock(hDIB));
    if (!lpbi) {
        GlobalFree(hDIB);
        return nullptr;
    }
    *lpbi = bi;
    // The colour table and pixels stay zero, so every palette entry is black until the caller
    // writes them.
    GlobalUnlock(hDIB);
    return hDIB;
}

// Pixel rows follow the header and its colour table, e.g. 40 + 1024 bytes into an 8-bit info DIB.
LPSTR FindDIBBits(LPSTR lpDIB) { return lpDIB + header_size(lpDIB) + PaletteSize(lpDIB); }

DWORD DIBWidth(LPSTR lpDIB) {
    if (is_info_header(lpDIB)) return static_cast<DWORD>(reinterpret_cast<LPBITMAPINFOHEADER>(lpDIB)->biWidth);
    return reinterpret_cast<LPBITMAPCOREHEADER>(lpDIB)->bcWidth;
}

DWORD DIBHeight(LPSTR lpDIB) {
    if (is_info_header(lpDIB)) return static_cast<DWORD>(reinterpret_cast<LPBITMAPINFOHEADER>(lpDIB)->biHeight);
    return reinterpret_cast<LPBITMAPCOREHEADER>(lpDIB)->bcHeight;
}

// Four bytes per entry for an info header, three for a core header: an 8-bit DIB carries 1024 or
// 768 bytes.
WORD PaletteSize(LPSTR lpDIB) {
    WORD per_entry = is_info_header(lpDIB) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
    return static_cast<WORD>(DIBNumColors(lpDIB) * per_entry);
}

// A nonzero biClrUsed wins for info headers. Otherwise the count follows from the bit count, and
// 24 bits or any other depth gives 0.
WORD DIBNumColors(LPSTR lpDIB) {
    if (is_info_header(lpDIB)) {
        DWORD used = reinterpret_cast<LPBITMAPINFOHEADER>(lpDIB)->biClrUsed;
        if (used != 0) return static_cast<WORD>(used);
    }
    switch (bit_count_of(lpDIB)) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// The caller owns the returned palette. Null comes back for a null handle, a failed lock or
// allocation, or a DIB with no colour table; the DIB is unlocked on every path.
HPALETTE CreateDIBPalette(HANDLE hDIB) {
    if (!hDIB) return nullptr;
    LPSTR lpDIB = static_cast<LPSTR>(GlobalLock(hDIB));
    if (!lpDIB) return nullptr;
    WORD count = DIBNumColors(lpDIB);
    bool info = is_info_header(lpDIB);
    if (count == 0) {
        GlobalUnlock(hDIB);
        return nullptr;
    }
    HGLOBAL hLogPal = allocate_logpalette(count);
    if (!hLogPal) {
        GlobalUnlock(hDIB);
        return nullptr;
    }
    LPLOGPALETTE lpPal = static_cast<LPLOGPALETTE>(GlobalLock(hLogPal));
    HPALETTE hPal = nullptr;
    if (lpPal) {
        lpPal->palVersion = kPaletteVersion;
        lpPal->palNumEntries = count;
        const BYTE* table = reinterpret_cast<const BYTE*>(lpDIB + header_size(lpDIB));
        // Entries are 4 bytes apart in an info header and 3 in a core header; the first three
        // bytes are laid out alike, so the same offsets serve both.
        const int entry = info ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
        for (WORD i = 0; i < count; ++i) {
            const BYTE* e = table + i * entry;  // blue, green, red
            lpPal->palPalEntry[i].peRed = e[2];
            lpPal->palPalEntry[i].peGreen = e[1];
            lpPal->palPalEntry[i].peBlue = e[0];
            lpPal->palPalEntry[i].peFlags = 0;
        }
        hPal = CreatePalette(lpPal);
        GlobalUnlock(hLogPal);
    }
    // CreatePalette copies the entries, so the temporary LOGPALETTE block is freed whether or not
    // a palette was made.
    GlobalFree(hLogPal);
    GlobalUnlock(hDIB);
    return hPal;
}

// Makes a screen-compatible bitmap from the DIB's header, colour table and pixels; the caller owns
// it. Null comes back when the handle, lock, DC or CreateDIBitmap fails.
HBITMAP DIBToBitmap(HANDLE hDIB, HPALETTE hPal) {
    if (!hDIB) return nullptr;
    LPSTR lpDIB = static_cast<LPSTR>(GlobalLock(hDIB));
    if (!lpDIB) return nullptr;
    LPSTR bits = FindDIBBits(lpDIB);
    HBITMAP bitmap = nullptr;
    HDC screen = GetDC(nullptr);
    if (screen) {
        // hPal is selected and realised first so CreateDIBitmap maps colours through it. The old
        // palette goes back before the DC is released.
        HPALETTE previous = hPal ? SelectPalette(screen, hPal, FALSE) : nullptr;
        RealizePalette(screen);
        bitmap = CreateDIBitmap(screen, reinterpret_cast<LPBITMAPINFOHEADER>(lpDIB), CBM_INIT, bits,
                                reinterpret_cast<LPBITMAPINFO>(lpDIB), DIB_RGB_COLORS);
        if (previous) SelectPalette(screen, previous, FALSE);
        ReleaseDC(nullptr, screen);
    }
    GlobalUnlock(hDIB);
    return bitmap;
}

// Two passes: a header-only block that GetDIBits completes, then that block grown to hold the
// pixels and filled.
HANDLE BitmapToDIB(HBITMAP hBitmap, HPALETTE hPal) {
    BITMAP bm;
    if (!hBitmap || !GetObjectA(hBitmap, sizeof bm, &bm)) return nullptr;
    if (!hPal) hPal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // The depth is planes × bits per pixel, rounded: a 16- or 32-bit screen gives a 24-bit DIB,
    // and 4 planes of 1 bit give 4 bits.
    WORD bits = rounded_bit_count(static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel));
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = bm.bmWidth;
    bi.biHeight = bm.bmHeight;
    bi.biPlanes = 1;
    bi.biBitCount = bits;
    bi.biCompression = BI_RGB;
    DWORD length = bi.biSize + palette_size_of(bi);

    // Held to the end of the function, so both GetDIBits calls see the same realised palette.
    ScreenWithPalette screen(hPal, true);
    if (!screen.dc) return nullptr;
    HANDLE hDIB = GlobalAlloc(kDibBlockFlags, length);
    if (!hDIB) return nullptr;
    LPBITMAPINFOHEADER lpbi = static_cast<LPBITMAPINFOHEADER>(GlobalLock(hDIB));
    if (!lpbi) {
        GlobalFree(hDIB);
        return nullptr;
    }
    *lpbi = bi;
    // Without bits GDI completes the header (biSizeImage above all).
    GetDIBits(screen.dc, hBitmap, 0, static_cast<UINT>(bi.biHeight), nullptr, reinterpret_cast<LPBITMAPINFO>(lpbi),
              DIB_RGB_COLORS);
    // The completed header is copied out, because the block is reallocated and this pointer
    // dropped.
    bi = *lpbi;
    GlobalUnlock(hDIB);
    // When GDI leaves biSizeImage zero, it is computed from the padded row: width 10 at 24 bits
    // gives 32-byte rows, times the height.
    if (bi.biSizeImage == 0) bi.biSizeImage = row_size(static_cast<DWORD>(bm.bmWidth), bits) * static_cast<DWORD>(bm.bmHeight);

    length = bi.biSize + palette_size_of(bi) + bi.biSizeImage;
    // If the block cannot grow, the original block is freed so nothing is left behind.
    HANDLE resized = GlobalReAlloc(hDIB, length, 0);
    if (!resized) {
        GlobalFree(hDIB);
        return nullptr;
    }
    hDIB = resized;
    lpbi = static_cast<LPBITMAPINFOHEADER>(GlobalLock(hDIB));
    if (!lpbi) {
        GlobalFree(hDIB);
        return nullptr;
    }
    *lpbi = bi;
    // The pixels start right after the header and colour table, the same offset FindDIBBits
    // computes.
    LPSTR bits_address = reinterpret_cast<LPSTR>(lpbi) + static_cast<WORD>(lpbi->biSize) + palette_size_of(*lpbi);
    if (GetDIBits(screen.dc, hBitmap, 0, static_cast<UINT>(lpbi->biHeight), bits_address,
                  reinterpret_cast<LPBITMAPINFO>(lpbi), DIB_RGB_COLORS) == 0) {
        GlobalUnlock(hDIB);
        GlobalFree(hDIB);
        return nullptr;
    }
    GlobalUnlock(hDIB);
    return hDIB;
}

// 2 to the power of the device's bits per pixel, which a deeper device than
// 8 bits would push past what an int holds (2 to the 32 on a 32-bit screen)
// and past any palette: such a device answers 256, the most entries a DIB's
// colour table carries.
int PalEntriesOnDevice(HDC hDC) {
    // Planes count too: 4 planes of 1 bit give 4 bits, and so 16 entries.
    int bits = GetDeviceCaps(hDC, BITSPIXEL) * GetDeviceCaps(hDC, PLANES);
    // A negative product is treated as 0 bits and answers 1.
    int nColors = bits > 8 ? 256 : 1 << (bits < 0 ? 0 : bits);
    assert(nColors);
    return nColors;
}

// Each call makes a new palette from the screen's current system entries, PalEntriesOnDevice of
// them. The caller owns each palette returned.
HPALETTE GetSystemPalette(void) {
    static HPALETTE hPal = nullptr;
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    int count = PalEntriesOnDevice(screen);
    HGLOBAL hLogPal = allocate_logpalette(static_cast<WORD>(count));
    if (!hLogPal) {
        ReleaseDC(nullptr, screen);
        return nullptr;
    }
    LPLOGPALETTE lpPal = static_cast<LPLOGPALETTE>(GlobalLock(hLogPal));
    if (lpPal) {
        lpPal->palVersion = kPaletteVersion;
        lpPal->palNumEntries = static_cast<WORD>(count);
        GetSystemPaletteEntries(screen, 0, static_cast<UINT>(count), lpPal->palPalEntry);
        hPal = CreatePalette(lpPal);
        GlobalUnlock(hLogPal);
    }
    GlobalFree(hLogPal);
    ReleaseDC(nullptr, screen);
    return lpPal ? hPal : nullptr;
}

// Sizes a block for bi's header, colour table and pixels, then writes the header but not the
// pixels. The handle comes back unlocked; fill_from_bitmap fills it.
HANDLE AllocRoomForDIB(BITMAPINFOHEADER bi, HBITMAP hBitmap) {
    DWORD length = bi.biSize + palette_size_of(bi);
    HANDLE hDIB = GlobalAlloc(kDibBlockFlags, length);
    if (!hDIB) return nullptr;
    LPBITMAPINFOHEADER lpbi = static_cast<LPBITMAPINFOHEADER>(GlobalLock(hDIB));
    if (!lpbi) {
        GlobalFree(hDIB);
        return nullptr;
    }
    *lpbi = bi;
    HDC screen = GetDC(nullptr);
    if (screen) {
        // With no bits buffer, GetDIBits only completes the header; without a screen DC, the
        // header stays as given.
        GetDIBits(screen, hBitmap, 0, static_cast<UINT>(bi.biHeight), nullptr, reinterpret_cast<LPBITMAPINFO>(lpbi),
                  DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
    }
    // Fallback example: 100 pixels at 4 bits gives rows of (400 + 31) / 32 × 4 = 52 bytes.
    if (lpbi->biSizeImage == 0)
        lpbi->biSizeImage = row_size(static_cast<DWORD>(lpbi->biWidth), lpbi->biBitCount) * static_cast<DWORD>(lpbi->biHeight);
    length = lpbi->biSize + palette_size_of(bi) + lpbi->biSizeImage;
    GlobalUnlock(hDIB);
    HANDLE resized = GlobalReAlloc(hDIB, length, 0);
    if (!resized) {
        GlobalFree(hDIB);
        return nullptr;
    }
    return resized;
}

// Re-encodes a DIB by drawing it into a screen bitmap through its own palette and reading it back
// in the new format. The source DIB is unchanged, and the new one belongs to the caller.
HANDLE ChangeDIBFormat(HANDLE hDIB, WORD wBitCount, DWORD dwCompression) {
    if (!hDIB) return nullptr;
    LPSTR lpDIB = static_cast<LPSTR>(GlobalLock(hDIB));
    if (!lpDIB) return nullptr;
    WORD own_bits = bit_count_of(lpDIB);
    // Locked only long enough to read the depth that settle_format needs.
    GlobalUnlock(hDIB);
    WORD bits;
    DWORD compression;
    if (!settle_format(wBitCount, dwCompression, own_bits, true, bits, compression)) return nullptr;

    HPALETTE hPal = CreateDIBPalette(hDIB);
    // A DIB without a colour table yields no palette, so such a DIB is not converted.
    if (!hPal) return nullptr;
    HBITMAP hBitmap = DIBToBitmap(hDIB, hPal);
    if (!hBitmap) {
        DeleteObject(hPal);
        return nullptr;
    }
    BITMAP bm;
    GetObjectA(hBitmap, sizeof bm, &bm);
    // The header takes the intermediate bitmap's size and the settled format.
    HANDLE hNew = AllocRoomForDIB(header_for(bm, bits, compression), hBitmap);
    if (hNew && !fill_from_bitmap(hNew, hBitmap, hPal, true)) {
        GlobalFree(hNew);
        hNew = nullptr;
    }
    // The intermediate bitmap and palette are deleted whether or not the new block was made.
    DeleteObject(hBitmap);
    DeleteObject(hPal);
    return hNew;
}

// Works like ChangeDIBFormat but starts from a device bitmap. hPal is optional; with none, only
// the screen's current palette is realised.
HANDLE ChangeBitmapFormat(HBITMAP hBitmap, WORD wBitCount, DWORD dwCompression, HPALETTE hPal) {
    if (!hBitmap) return nullptr;
    WORD bits;
    DWORD compression;
    if (!settle_format(wBitCount, dwCompression, 0, false, bits, compression)) return nullptr;
    BITMAP bm;
    if (!GetObjectA(hBitmap, sizeof bm, &bm)) return nullptr;
    HANDLE hNew = AllocRoomForDIB(header_for(bm, bits, compression), hBitmap);
    if (hNew && !fill_from_bitmap(hNew, hBitmap, hPal, hPal != nullptr)) {
        GlobalFree(hNew);
        hNew = nullptr;
    }
    return hNew;
}

}  // extern "C"
