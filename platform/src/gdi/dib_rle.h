// Run-length compressed DIBs (BI_RLE8, BI_RLE4): reading a stream row by row
// and writing one from rows of colour indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace gdi {

// Walks the stream of a bottom-up picture `width` x `height` of 4 or 8 bits.
// Each row the stream paints is handed to `row` once, bottom row (scan 0)
// first, with its colour indices and which of them the stream painted:
// pixels jumped over by a delta or an early end of line or picture are left
// as they were. The walk stops at the end-of-picture mark, the last row or
// the stream's end, whichever comes first; runs past a row's end are cut.
using RleRow = std::function<void(int64_t scan, const uint8_t* indices, const uint8_t* painted)>;
void rle_read_rows(std::span<const uint8_t> stream, int bits, int64_t width, int64_t height, const RleRow& row);

// Appends one row of colour indices (bottom row first, row after row) in
// the shortest of the usual ways: repeated colours as runs, the rest as
// absolute runs; `last` ends the picture instead of the line.
void rle_write_row(int bits, const uint8_t* indices, int64_t width, bool last, std::vector<uint8_t>& out);

}  // namespace gdi
