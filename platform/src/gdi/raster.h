// The rasteriser's common ground. Every figure follows the same road: its
// prologue (make_target) turns the DC into a device surface with clip
// rectangles and the logical-to-device offset; the figure produces spans (one
// row segment each, device coordinates, end exclusive); paint_spans clips them
// and hands them to the one span writer, which knows the raster operation and
// the brush. A figure never writes pixels on its own.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi/gdi_objects.h"
#include "gdi/rect_list.h"

namespace gdi {

struct Surface {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  int bpp = 32;
  uint32_t* row32(int y) const { return reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * stride); }
  uint8_t* row8(int y) const { return bits + static_cast<ptrdiff_t>(y) * stride; }
};

inline Surface surface_of(const BitmapObject* b) {
  Surface s;
  if (!b) return s;
  s.bits = b->bits;
  s.width = b->width;
  s.height = b->height;
  s.stride = b->stride;
  s.bpp = b->bits_per_pixel;
  return s;
}

// What a span is painted with: a solid pen or brush colour or a brush
// pattern (tiled from the bitmap's origin), combined with the page by rop2.
struct Paint {
  bool none = false;  // null pen or brush, or R2_NOP: nothing changes
  int rop2 = R2_COPYPEN;
  uint32_t color = 0;  // surface pixel value (0/1 on monochrome surfaces)
  bool patterned = false;
  int pattern_width = 0;
  int pattern_height = 0;
  std::vector<uint32_t> pattern;  // surface pixel values
  std::vector<uint8_t> opaque;    // 0 = leave the page alone (transparent hatch gaps)
};

Paint pen_paint(const DcObject* dc, const Surface& s);
Paint brush_paint(const DcObject* dc, const BrushObject* brush, const Surface& s);
inline uint32_t surface_color(const Surface& s, COLORREF c) {
  return s.bpp == 1 ? mono_from_colorref(c) : pixel_from_colorref(c);
}
// A colour copied onto the page whatever the DC's raster operation.
Paint solid_copy(const Surface& s, COLORREF c);

inline uint32_t rop2_apply(int rop2, uint32_t p, uint32_t d) {
  unsigned t = static_cast<unsigned>(rop2 - 1) & 15;  // truth table: bit (pen*2 + dest)
  uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r;
}

// The span writer. Contract: y and [x0, x1) lie inside the surface.
void write_span(const Surface& s, const Paint& paint, int y, int x0, int x1);
// The span writer for pixels computed one by one (blits): n surface pixel
// values from `values` replace the row from x0. Same contract.
void write_pixels_mono(const Surface& s, int y, int x0, const uint32_t* values, int n);
inline void write_pixels(const Surface& s, int y, int x0, const uint32_t* values, int n) {
  if (s.bpp != 32) return write_pixels_mono(s, y, x0, values, n);
  if (n > 0) std::memcpy(s.row32(y) + x0, values, static_cast<size_t>(n) * 4);
}

// Bit x of a monochrome row (the first pixel is the high bit of byte 0).
inline void write_mono_bit(uint8_t* row, int x, uint32_t on) {
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  if (on & 1)
    row[x >> 3] |= bit;
  else
    row[x >> 3] &= static_cast<uint8_t>(~bit);
}
// write_pixels for one pixel (SetPixelV).
inline void write_pixel(const Surface& s, int y, int x, uint32_t value) {
  if (s.bpp == 32)
    s.row32(y)[x] = value;
  else
    write_mono_bit(s.row8(y), x, value);
}

struct Span {
  int y;
  int x0;
  int x1;  // exclusive
};

// The clip rectangles of a target. Most DCs have no clip region, and then the
// one rectangle (the page) is kept without allocating, which matters to calls
// as small as SetPixelV.
class ClipRects {
 public:
  void clear() {
    many_.clear();
    n_ = 0;
  }
  void push_back(const RECT& r) {
    if (n_ == 0) {
      one_ = r;
    } else {
      if (n_ == 1) many_.push_back(one_);
      many_.push_back(r);
    }
    ++n_;
  }
  const RECT* begin() const { return n_ > 1 ? many_.data() : &one_; }
  const RECT* end() const { return begin() + n_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const RECT& operator[](size_t i) const { return begin()[i]; }

 private:
  RECT one_;  // valid when n_ == 1
  std::vector<RECT> many_;
  size_t n_ = 0;
};

// A DC made ready for drawing: where the pixels are, what may be touched, and
// the one place logical coordinates become device coordinates (64 bits wide,
// so no sum of a coordinate and the origin overflows).
struct Target {
  // make_target sets every field; no defaults, so a Target costs nothing to
  // make before it.
  Surface surface;
  ClipRects clip;  // device coordinates, inside the surface
  RECT bounds;     // box around clip
  POINT origin;    // logical (0,0) in device coordinates
  bool empty() const { return clip.empty(); }

  int64_t device_x(int64_t x) const { return x + origin.x; }
  int64_t device_y(int64_t y) const { return y + origin.y; }
  double device_x(double x) const { return x + origin.x; }
  double device_y(double y) const { return y + origin.y; }
  // A logical pixel in device coordinates, when it may be drawn (inside the
  // clip).
  bool device_pixel(int x, int y, int& dx, int& dy) const {
    int64_t px = device_x(int64_t{x}), py = device_y(int64_t{y});
    if (px < bounds.left || py < bounds.top || px >= bounds.right || py >= bounds.bottom) return false;
    dx = static_cast<int>(px);
    dy = static_cast<int>(py);
    return clip.size() == 1 || contains(dx, dy);
  }
  bool contains(int x, int y) const;  // device coordinates
  // A logical box [left, right) x [top, bottom) in device coordinates, cut to
  // the clip's bounds; false when nothing of it is left.
  bool device_box(int64_t left, int64_t top, int64_t right, int64_t bottom, RECT& out) const;
};

void clip_target(const DcObject* dc, Target& t);  // make_target's part for a DC with a clip region

// A device DC (a printer) keeps its page out of memory until something
// draws there: its pixels are made ready for `box` (device coordinates), or
// for the whole page when the figure cannot tell where it draws (null).
void prepare_device_page(const DcObject* dc, const RECT* box = nullptr);

// True when the DC draws on a bitmap still all zero (see
// BitmapObject::zero) and `color` combined by `rop2` with a zero pixel gives
// zero again: a figure painting only that colour changes nothing and may
// return at once. Called before make_target, which marks the bitmap written.
inline bool paints_zero_on_zero(const DcObject* dc, COLORREF color, int rop2) {
  if (!dc || !dc->memory || dc->on_device || !dc->bitmap || !dc->bitmap->still_zero()) return false;
  const uint32_t pixel = dc->bitmap->bits_per_pixel == 1 ? mono_from_colorref(color) : pixel_from_colorref(color);
  return rop2_apply(rop2, pixel, 0) == 0;
}

// The prologue of every primitive. False when the DC is not valid; a target
// with nothing to draw on is valid but empty. Inline: it runs once per call,
// and calls as small as SetPixelV would feel it. `page_ready`: the caller
// has made the device page ready for what it draws.
inline bool make_target(DcObject* dc, Target& t, bool page_ready = false) {
  if (!dc) return false;
  if (dc->on_device && !page_ready) prepare_device_page(dc);
  t.origin = dc->viewport_org;
  t.clip.clear();
  t.bounds = RECT{0, 0, 0, 0};
  const BitmapObject* b = dc->bitmap;
  if (!dc->memory || !b) {  // the screen DC has no pixels
    t.surface = Surface{};
    return true;
  }
  b->mark_written();  // a target is made to draw on it
  t.surface.bits = b->bits;
  t.surface.width = b->width;
  t.surface.height = b->height;
  t.surface.stride = b->stride;
  t.surface.bpp = b->bits_per_pixel;
  if (dc->has_clip) {
    clip_target(dc, t);
  } else if (b->width > 0 && b->height > 0) {
    RECT page{0, 0, b->width, b->height};
    t.bounds = page;
    t.clip.push_back(page);
  }
  return true;
}

// The bitmap pixel of logical (x, y) in a DC holding a bitmap, when it may
// be touched (inside the bitmap and the clip); null otherwise.
inline const BitmapObject* pixel_in_bitmap(const DcObject* dc, int x, int y, int& px, int& py) {
  const BitmapObject* b = dc->bitmap;
  int64_t dx = int64_t{x} + dc->viewport_org.x, dy = int64_t{y} + dc->viewport_org.y;
  if (dx < 0 || dy < 0 || dx >= b->width || dy >= b->height) return nullptr;
  px = static_cast<int>(dx);
  py = static_cast<int>(dy);
  if (dc->has_clip && !rects_contain(dc->clip, px, py)) return nullptr;
  return b;
}

// locate_pixel for the screen DC (no pixels) and device DCs (the pixel made
// ready on the device's page first).
const BitmapObject* locate_device_pixel(const DcObject* dc, int x, int y, int& px, int& py);

// The prologue for a single pixel (SetPixelV, GetPixel): the rules of
// make_target and Target::device_pixel, without building a target, which
// would cost SetPixelV half its speed. The DC's bitmap, or null when the DC
// is not valid or the pixel may not be touched.
inline const BitmapObject* locate_pixel(const DcObject* dc, int x, int y, int& px, int& py) {
  if (!dc || !dc->bitmap) return nullptr;
  // `memory` set and `on_device` clear, read as one (they are neighbours:
  // device_dc.cpp checks), so a plain memory DC pays nothing for the others.
  uint16_t kind;
  std::memcpy(&kind, &dc->memory, 2);
  if (kind != (std::endian::native == std::endian::little ? 0x0001 : 0x0100))
    return locate_device_pixel(dc, x, y, px, py);
  return pixel_in_bitmap(dc, x, y, px, py);
}

// Clip one span to the target and write it.
void paint_span(const Target& t, const Paint& paint, int y, int x0, int x1);
// paint_span for figures whose spans never overlap, with the common case (a
// solid copy into a one-rectangle clip on a 32-bit page) written inline.
class SpanPainter {
 public:
  SpanPainter(const Target& t, const Paint& p)
      : t_(t),
        p_(p),
        fast_(t.clip.size() == 1 && t.surface.bpp == 32 && !p.patterned && !p.none && p.rop2 == R2_COPYPEN),
        r_(t.clip.empty() ? RECT{0, 0, 0, 0} : t.clip[0]) {}
  void operator()(int y, int x0, int x1) const {
    if (!fast_) return paint_span(t_, p_, y, x0, x1);
    if (y < r_.top || y >= r_.bottom) return;
    if (x0 < r_.left) x0 = r_.left;
    if (x1 > r_.right) x1 = r_.right;
    uint32_t* row = t_.surface.row32(y);
    for (int x = x0; x < x1; ++x) row[x] = p_.color;
  }

 private:
  const Target& t_;
  const Paint& p_;
  bool fast_;
  RECT r_;
};

// Sort and merge, so that each pixel is painted once per figure.
void normalize_spans(std::vector<Span>& spans);
// a minus b; both normalised.
std::vector<Span> subtract_spans(const std::vector<Span>& a, const std::vector<Span>& b);
void paint_spans(const Target& t, const Paint& paint, const std::vector<Span>& spans);

// The coverage writer, for text: a solid colour laid over the page weighted
// by coverage (0 leaves the pixel, 255 replaces it), so anti-aliased glyph
// edges blend with what is there; a monochrome page takes the colour where
// coverage is half or more. Clips to the target; no raster operation applies.
void paint_coverage_span(const Target& t, uint32_t color, int y, int x0, const uint8_t* coverage, int n);

// True when (x, y), device coordinates, may be drawn.
bool target_contains(const Target& t, int x, int y);

uint32_t read_pixel(const Surface& s, int x, int y);  // surface pixel value
COLORREF colorref_of(const Surface& s, uint32_t pixel);

// StretchBlt with pixels that belong to no DC as the source (the DIB calls
// draw straight from the caller's memory); a 32-bit source's fourth byte is
// cleared on the way.
BOOL blit_pixels(HDC hdc, int xd, int yd, int wd, int hd, const Surface& source, int xs, int ys, int ws, int hs,
                 DWORD rop);

}  // namespace gdi
