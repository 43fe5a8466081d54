/*
 * Decodes BI_RLE8 and BI_RLE4 streams into rows of colour indices with a painted mask, and encodes
 * rows of indices back into such a stream. The reader keeps a cursor (x, y) and one row buffer;
 * put fills the buffer and flush hands it to the callback when the row changes or the stream ends.
 * The writer chooses between a repeat run and an absolute run at each position and ends every row
 * with an end-of-line or end-of-picture mark.
 */
#include "gdi/dib_rle.h"

#include <algorithm>

namespace gdi {

void rle_read_rows(std::span<const uint8_t> stream, int bits, int64_t width, int64_t height, const RleRow& row) {
  const bool four = bits == 4;
  std::vector<uint8_t> indices(static_cast<size_t>(width)), painted(static_cast<size_t>(width));
  int64_t x = 0, y = 0;
  bool dirty = false;
  // Indices are not cleared between rows, only the mask, so the callback must read painted to tell
  // stale entries from new ones.
  auto flush = [&] {
    if (dirty && y < height) row(y, indices.data(), painted.data());
    std::fill(painted.begin(), painted.end(), uint8_t{0});
    dirty = false;
  };
  auto put = [&](unsigned index) {
    if (x < width) {
      indices[static_cast<size_t>(x)] = static_cast<uint8_t>(index);
      painted[static_cast<size_t>(x)] = 1;
      dirty = true;
    }
    // x advances even past width, so later runs and deltas on the row stay in step while their
    // pixels are dropped.
    ++x;
  };
  size_t at = 0;
  while (at + 2 <= stream.size() && y < height) {
    const unsigned count = stream[at], value = stream[at + 1];
    at += 2;
    if (count > 0) {  // a run of one colour (RLE4: two alternating)
      for (unsigned i = 0; i < count && x < width; ++i) put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      flush();
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // delta: right and up
      if (at + 2 > stream.size()) break;
      const unsigned right = stream[at], up = stream[at + 1];
      at += 2;
      // The current row is handed over before y moves. A delta without up only shifts x on the
      // same row.
      if (up) {
        flush();
        y += up;
      }
      x += right;
    } else {  // absolute run of `value` pixels, padded to a word
      // The bytes actually read, padded to a word. RLE4 with value 5: three bytes, at advances by
      // four.
      const size_t bytes = four ? (value + 1) / 2 : value;
      if (at + bytes > stream.size()) break;
      for (unsigned i = 0; i < value; ++i) {
        const uint8_t b = stream[at + (four ? i / 2 : i)];
        put(four ? ((i & 1) ? b & 0xF : b >> 4) : b);
      }
      at += (bytes + 1) & ~size_t{1};
    }
  }
  // Hands over a last row that had no end-of-line mark.
  flush();
}

namespace {

// Pixels from `i` with the colour of pixel i, at most 255.
int64_t same_run(const uint8_t* p, int64_t i, int64_t width) {
  int64_t j = i + 1;
  while (j < width && j - i < 255 && p[j] == p[i]) ++j;
  return j - i;
}

}  // namespace

void rle_write_row(int bits, const uint8_t* p, int64_t width, bool last, std::vector<uint8_t>& out) {
  const bool four = bits == 4;
  int64_t i = 0;
  while (i < width) {
    int64_t run = same_run(p, i, width);
    // Counts 0, 1 and 2 after a zero byte are escapes, so fewer than three pixels can only go out
    // as a run.
    if (run >= 3 || width - i < 3) {
      out.push_back(static_cast<uint8_t>(run));
      // RLE4 repeats its two nibbles alternately, so the same index goes in both.
      out.push_back(four ? static_cast<uint8_t>(p[i] << 4 | p[i]) : p[i]);
      i += run;
      continue;
    }
    // Absolute: up to where a run of three or more starts, at least three.
    int64_t j = i;
    while (j < width && j - i < 255 && same_run(p, j, width) < 3) ++j;
    if (j - i < 3) j = std::min<int64_t>(i + 3, width);
    const int64_t n = j - i;
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(n));
    const size_t start = out.size();
    if (four) {
      // Two indices per byte, high nibble first; an odd count leaves the last low nibble 0.
      for (int64_t k = 0; k < n; k += 2)
        out.push_back(static_cast<uint8_t>(p[i + k] << 4 | (k + 1 < n ? p[i + k + 1] : 0)));
    } else {
      out.insert(out.end(), p + i, p + j);
    }
    if ((out.size() - start) & 1) out.push_back(0);
    i = j;
  }
  out.push_back(0);
  out.push_back(last ? 1 : 0);
}

}  // namespace gdi
