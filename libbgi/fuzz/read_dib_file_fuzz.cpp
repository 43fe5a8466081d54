// libFuzzer target: any bytes as a BMP file through ReadDIBFile, and what it
// accepts through the DIB utilities that read it (palette, device bitmap,
// run-length compression). Each input has a CPU budget; the memory limits
// are this target's libFuzzer options.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <windows.h>

#include "bgi/dibapi.h"
#include "fuzz_input_budget.h"

namespace {

// One file per process, rewritten for each input.
const char* input_path() {
    static char path[] = "/tmp/read_dib_file_fuzz_XXXXXX";
    static int fd = mkstemp(path);
    if (fd < 0) abort();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputBudget budget(5.0);
    const char* path = input_path();
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);

    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) abort();
    HANDLE dib = ReadDIBFile(file);
    CloseHandle(file);
    if (!dib) return 0;

    // Every byte the header promises must be inside the block.
    LPSTR p = static_cast<LPSTR>(GlobalLock(dib));
    const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    if (GlobalSize(dib) < h->biSize + PaletteSize(p) + h->biSizeImage) abort();
    volatile uint8_t sink = 0;
    for (SIZE_T i = 0; i < GlobalSize(dib); ++i) sink = sink ^ static_cast<uint8_t>(p[i]);
    GlobalUnlock(dib);

    if (HPALETTE palette = CreateDIBPalette(dib)) DeleteObject(palette);
    if (HBITMAP bitmap = DIBToBitmap(dib, nullptr)) DeleteObject(bitmap);
    // 4- and 8-bit DIBs compressed (through a device bitmap and back)
    if (HANDLE rle = ChangeDIBFormat(dib, 0, BI_RLE8)) DestroyDIB(rle);
    if (HANDLE rle = ChangeDIBFormat(dib, 0, BI_RLE4)) DestroyDIB(rle);
    DestroyDIB(dib);
    return 0;
}
