// The palette calls: the 16 entries of BGI__Colors set from EGA colour codes
// or RGB components, and read back as EGA codes.
#include <windows.h>

#include "bgi/winbgitypes.h"

namespace {

// The codes graphdefaults' standard colours stand for, entry by entry.
constexpr signed char kDefaultCodes[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Each EGA channel has a 2/3 bit (rgb, bits 2..0) and a 1/3 bit (RGB, bits 5..3).
BYTE ega_channel(int code, int high_bit, int low_bit) {
    return static_cast<BYTE>(((code >> high_bit) & 1) * 0xAA + ((code >> low_bit) & 1) * 0x55);
}

// The default palette's codes give our standard colours, which are not
// EGA's shades; every other code gives its EGA shade.
COLORREF ega_colour(int code) {
    static const COLORREF standard[16] = {
        RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),     RGB(0, 128, 128),
        RGB(128, 0, 0),     RGB(128, 0, 128),   RGB(128, 128, 0),   RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(128, 128, 255), RGB(128, 255, 128), RGB(128, 255, 255),
        RGB(255, 128, 128), RGB(255, 128, 255), RGB(255, 255, 0),   RGB(255, 255, 255),
    };
    for (int i = 0; i < 16; ++i)
        if (kDefaultCodes[i] == code) return standard[i];
    return RGB(ega_channel(code, 2, 5), ega_channel(code, 1, 4), ega_channel(code, 0, 3));
}

bool valid_entry(int colornum) {
    if (colornum >= 0 && colornum <= MAXCOLORS) return true;
    if (getcurrentwindow() >= 0) BGI__GetWindowDataPtr()->error_code = grError;
    return false;
}

// The pens, text colours and background hold RGB values converted when the
// colours were chosen: choose them again so the next drawing shows the change.
void set_entry(int colornum, COLORREF rgb) {
    BGI__Colors[colornum] = rgb;
    if (getcurrentwindow() < 0) return;
    WindowData* pWndData = BGI__GetWindowDataPtr();
    setbkcolor(pWndData->bgColor);
    setcolor(pWndData->drawColor);
}

}  // namespace

void setpalette(int colornum, int color) {
    if (!valid_entry(colornum)) return;
    if (color < 0 || color > 63) {
        if (getcurrentwindow() >= 0) BGI__GetWindowDataPtr()->error_code = grError;
        return;
    }
    set_entry(colornum, ega_colour(color));
}

void setrgbpalette(int colornum, int red, int green, int blue) {
    if (valid_entry(colornum)) set_entry(colornum, RGB(red & 0xFF, green & 0xFF, blue & 0xFF));
}

void setallpalette(const struct palettetype* palette) {
    int n = palette->size < 16 ? palette->size : 16;
    for (int i = 0; i < n; ++i)
        if (palette->colors[i] != -1) setpalette(i, palette->colors[i]);
}

void getpalette(struct palettetype* palette) {
    palette->size = 16;
    for (int i = 0; i < 16; ++i) {
        // The entry's own default code first, so an untouched palette reads as the default one.
        int code = ega_colour(kDefaultCodes[i]) == BGI__Colors[i] ? kDefaultCodes[i] : -1;
        for (int c = 0; code < 0 && c < 64; ++c)
            if (ega_colour(c) == BGI__Colors[i]) code = c;
        palette->colors[i] = static_cast<signed char>(code);
    }
}

// A copy of its own each time, so a caller that writes into it changes nothing here.
struct palettetype* getdefaultpalette(void) {
    static palettetype palette;
    palette.size = 16;
    for (int i = 0; i < 16; ++i) palette.colors[i] = kDefaultCodes[i];
    return &palette;
}

int getpalettesize(void) { return 16; }
