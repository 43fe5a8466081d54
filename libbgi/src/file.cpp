// BMP files: packed DIBs to and from disk.
//
// Every file read is hostile input. ReadDIBFile refuses what it cannot hold
// safely (headers other than the 40-byte info header and its later, longer
// versions, unknown bit counts and compressions, sizes the file cannot hold)
// and never allocates more than the file's own size plus a colour table.
#include <windows.h>

#include <string.h>

#include "bgi/dibapi.h"
#include "bgi/winbgitypes.h"

namespace {

const WORD kBmpType = 0x4D42;  // "BM"
const DWORD kLongestHeader = 124;  // the fifth version of the info header

unsigned long long row_size(long long width, unsigned bit_count) {
    return ((static_cast<unsigned long long>(width) * bit_count + 31) / 32) * 4;
}

bool read_exactly(HANDLE file, void* buffer, DWORD bytes) {
    DWORD read = 0;
    return ReadFile(file, buffer, bytes, &read, nullptr) && read == bytes;
}

// Reads up to `bytes`; a short read leaves zeros behind. False only when
// the read itself fails.
bool read_partly(HANDLE file, void* buffer, DWORD bytes) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, bytes, &read, nullptr)) return false;
    if (read < bytes) memset(static_cast<BYTE*>(buffer) + read, 0, bytes - read);
    return true;
}

bool supported_format(WORD bits, DWORD compression) {
    switch (compression) {
    case BI_RGB:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BI_RLE8:
        return bits == 8;
    case BI_RLE4:
        return bits == 4;
    case BI_BITFIELDS:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

// The block and its lock, given back on every early return.
struct LockedBlock {
    HGLOBAL handle;
    void* data = nullptr;
    explicit LockedBlock(HGLOBAL h) : handle(h) {
        if (handle) data = GlobalLock(handle);
    }
    ~LockedBlock() {
        if (!handle) return;
        if (data) GlobalUnlock(handle);
        GlobalFree(handle);
    }
    HGLOBAL release() {
        if (data) GlobalUnlock(handle);
        HGLOBAL h = handle;
        handle = nullptr;
        data = nullptr;
        return h;
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
};

}  // namespace

extern "C" {

HANDLE ReadDIBFile(HANDLE hFile) {
    LockedBlock block(GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
    if (!block.data) return nullptr;

    BITMAPFILEHEADER bmfh;
    if (!read_exactly(hFile, &bmfh, sizeof bmfh) || bmfh.bfType != kBmpType) return nullptr;
    BITMAPINFOHEADER bi;
    if (!read_exactly(hFile, &bi, sizeof bi)) return nullptr;
    // Core headers are refused; so are sizes that are no info header at
    // all. Longer headers keep their first 40 bytes (and their colour masks).
    if (bi.biSize < sizeof(BITMAPINFOHEADER) || bi.biSize > kLongestHeader) return nullptr;
    BYTE extension[kLongestHeader - sizeof(BITMAPINFOHEADER)] = {};
    const DWORD extension_size = bi.biSize - sizeof(BITMAPINFOHEADER);
    if (extension_size && !read_exactly(hFile, extension, extension_size)) return nullptr;
    bi.biSize = sizeof(BITMAPINFOHEADER);

    if (bi.biWidth <= 0 || bi.biHeight == 0 || !supported_format(bi.biBitCount, bi.biCompression)) return nullptr;
    const long long height = bi.biHeight < 0 ? -static_cast<long long>(bi.biHeight) : bi.biHeight;

    // Colour count: the table of 8 bits or fewer holds at most 2^bits
    // entries; deeper files carry none (their optional table is skipped by
    // bfOffBits), except the three masks of BI_BITFIELDS, kept as three
    // entries so that the bits follow them.
    DWORD colours;
    if (bi.biBitCount <= 8) {
        const DWORD most = 1u << bi.biBitCount;
        colours = bi.biClrUsed == 0 || bi.biClrUsed > most ? most : bi.biClrUsed;
    } else {
        colours = bi.biCompression == BI_BITFIELDS ? 3 : 0;
    }
    bi.biClrUsed = colours;

    const unsigned long long pixels = static_cast<unsigned long long>(bi.biWidth) * static_cast<unsigned long long>(height);
    unsigned long long image = row_size(bi.biWidth, bi.biBitCount) * static_cast<unsigned long long>(height);
    const bool rle = bi.biCompression == BI_RLE8 || bi.biCompression == BI_RLE4;
    if (rle && bi.biSizeImage != 0) image = bi.biSizeImage;

    // A file cannot hold more pixels than its size: the declared image must
    // fit in it (a slightly truncated file is read partly). An RLE stream
    // may stop early and leave the rest to the background, so its size says
    // little; its picture is held to what a file of its size plausibly
    // shows: 1100 pixels a byte (deflate's best is 1032:1), and any file
    // may be 1024 x 1024. Beyond that, turning it into a bitmap would cost
    // gigabytes for a few bytes.
    const DWORD file_size = GetFileSize(hFile, nullptr);
    if (file_size == INVALID_FILE_SIZE || image > file_size || bmfh.bfOffBits > file_size) return nullptr;
    if (rle && pixels > (1ull << 20) && pixels > 1100ull * file_size) return nullptr;
    bi.biSizeImage = static_cast<DWORD>(image);

    const DWORD table_bytes = colours * sizeof(RGBQUAD);
    const DWORD length = sizeof(BITMAPINFOHEADER) + table_bytes + bi.biSizeImage;
    GlobalUnlock(block.handle);
    block.data = nullptr;
    HGLOBAL resized = GlobalReAlloc(block.handle, length, GMEM_MOVEABLE);
    if (!resized) return nullptr;
    block.handle = resized;
    block.data = GlobalLock(block.handle);
    if (!block.data) return nullptr;

    BYTE* dib = static_cast<BYTE*>(block.data);
    memcpy(dib, &bi, sizeof bi);
    BYTE* table = dib + sizeof bi;
    if (bi.biCompression == BI_BITFIELDS && extension_size >= 12)
        memcpy(table, extension, 12);  // later headers carry the masks inside
    else
        read_partly(hFile, table, table_bytes);  // a short table stays black
    if (bmfh.bfOffBits != 0 && SetFilePointer(hFile, static_cast<LONG>(bmfh.bfOffBits), nullptr, FILE_BEGIN) ==
                                   INVALID_SET_FILE_POINTER)
        return nullptr;
    // A short read is accepted: the missing rows stay black.
    if (!read_partly(hFile, table + table_bytes, bi.biSizeImage)) return nullptr;
    return block.release();
}

HANDLE LoadDIB(LPCSTR lpFileName) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HANDLE hDIB = nullptr;
    HANDLE file = CreateFileA(lpFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showerrorbox("File not found");
    } else {
        hDIB = ReadDIBFile(file);
        CloseHandle(file);
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return hDIB;
}

WORD SaveDIB(HANDLE hDib, LPCSTR lpFileName) {
    if (!hDib) return ERR_INVALIDHANDLE;
    HANDLE file = CreateFileA(lpFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ERR_OPEN;
    LPBITMAPINFOHEADER lpbi = static_cast<LPBITMAPINFOHEADER>(GlobalLock(hDib));
    if (!lpbi) {
        CloseHandle(file);
        return ERR_LOCK;
    }
    if (lpbi->biSize != sizeof(BITMAPINFOHEADER)) {
        GlobalUnlock(hDib);
        CloseHandle(file);
        return ERR_NOT_DIB;
    }
    LPSTR lpDIB = reinterpret_cast<LPSTR>(lpbi);
    const DWORD head = lpbi->biSize + PaletteSize(lpDIB);
    unsigned long long image;
    if (lpbi->biCompression == BI_RLE8 || lpbi->biCompression == BI_RLE4) {
        image = lpbi->biSizeImage;
    } else {
        const long long height = lpbi->biHeight < 0 ? -static_cast<long long>(lpbi->biHeight) : lpbi->biHeight;
        image = row_size(lpbi->biWidth < 0 ? 0 : lpbi->biWidth, lpbi->biBitCount) * static_cast<unsigned long long>(height);
    }
    // A block shorter than its header says would be read past its end; rows
    // past what the file's 32-bit sizes can say would be written as a lie.
    if (image > 0xFFFFFFFFull - sizeof(BITMAPFILEHEADER) - head || GlobalSize(hDib) < head + image) {
        GlobalUnlock(hDib);
        CloseHandle(file);
        return ERR_INVALIDHANDLE;
    }
    lpbi->biSizeImage = static_cast<DWORD>(image);
    BITMAPFILEHEADER bmfh = {};
    bmfh.bfType = kBmpType;
    bmfh.bfSize = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + head + image);
    bmfh.bfOffBits = sizeof(BITMAPFILEHEADER) + head;

    // Both writes are checked, and in full: a short file is a failed save.
    DWORD header_written = 0, written = 0;
    const DWORD body = static_cast<DWORD>(head + image);
    const bool complete = WriteFile(file, &bmfh, sizeof bmfh, &header_written, nullptr) &&
                          header_written == sizeof bmfh && WriteFile(file, lpbi, body, &written, nullptr) &&
                          written == body;
    GlobalUnlock(hDib);
    const bool closed = CloseHandle(file) != FALSE;
    return complete && closed ? ERR_MIN : ERR_OPEN;
}

WORD DestroyDIB(HANDLE hDib) {
    GlobalFree(hDib);
    return 0;
}

}  // extern "C"
