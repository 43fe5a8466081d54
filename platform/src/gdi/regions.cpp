// Regions (sets of disjoint rectangles, right column and bottom row left out)
// and the DC's clip region.
#include <algorithm>

#include "gdi/gdi_objects.h"
#include "gdi/rect_list.h"

using namespace gdi;

namespace {

// Callers treat a null result as a bad handle.
RegionObject* region_from(HRGN h) { return lookup_as<RegionObject>(h, Kind::Region); }

int region_type(const std::vector<RECT>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Corners are ordered first, so (10, 5, 2, 1) gives {2, 1, 10, 5}; a zero width or height gives no
// rectangles rather than an empty one.
std::vector<RECT> rect_set(int x1, int y1, int x2, int y2) {
  RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (r.left == r.right || r.top == r.bottom) return {};
  return {r};
}

// Combines two rectangle sets on the grid of all their edges, then joins the
// cells row by row into as few rectangles as that gives.
std::vector<RECT> combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  std::vector<LONG> xs, ys;
  for (const auto* set : {&a, &b})
    for (const RECT& r : *set) {
      xs.insert(xs.end(), {r.left, r.right});
      ys.insert(ys.end(), {r.top, r.bottom});
    }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    std::vector<RECT> band;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // Every edge lies on the grid, so each cell is wholly in or out of every rectangle, and its
      // top-left point (included under the half-open rule) decides it.
      bool in_a = rects_contain(a, xs[i], ys[j]), in_b = rects_contain(b, xs[i], ys[j]);
      // Any other mode means a minus b; CombineRgn only gets here with RGN_DIFF, having ruled out
      // RGN_COPY and out-of-range modes.
      bool in = mode == RGN_AND   ? in_a && in_b
                : mode == RGN_OR  ? in_a || in_b
                : mode == RGN_XOR ? in_a != in_b
                                  : in_a && !in_b;
      if (!in) continue;
      // Touching cells on one row join: [0, 10) and [10, 20) become [0, 20).
      if (!band.empty() && band.back().right == xs[i])
        band.back().right = xs[i + 1];
      else
        band.push_back(RECT{xs[i], ys[j], xs[i + 1], ys[j + 1]});
    }
    // Grow the previous band downwards when it has the same columns.
    size_t prev_start = out.size();
    while (prev_start > 0 && out[prev_start - 1].bottom == ys[j]) --prev_start;
    // Only rectangles ending at this band's top count; after an empty band there are none, so the
    // next band starts anew.
    bool same = out.size() - prev_start == band.size();
    for (size_t k = 0; same && k < band.size(); ++k)
      same = out[prev_start + k].left == band[k].left && out[prev_start + k].right == band[k].right;
    // For example {0, 0, 10, 5} followed by a band {0, 5, 10, 8} becomes {0, 0, 10, 8}.
    if (same && !band.empty()) {
      for (size_t k = 0; k < band.size(); ++k) out[prev_start + k].bottom = ys[j + 1];
    } else {
      out.insert(out.end(), band.begin(), band.end());
    }
  }
  return out;
}

}  // namespace

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  auto* r = new RegionObject;
  r->rects = rect_set(x1, y1, x2, y2);
  return static_cast<HRGN>(reinterpret_cast<void*>(static_cast<uintptr_t>(register_object(r))));
}

HRGN WINAPI CreateRectRgnIndirect(CONST RECT* rc) {
  return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

BOOL WINAPI SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  RegionObject* r = region_from(h);
  if (!r) return FALSE;
  r->rects = rect_set(left, top, right, bottom);
  return TRUE;
}

int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  RegionObject *d = region_from(dst), *a = region_from(src1), *b = region_from(src2);
  // src2 is checked only when the mode uses it, so RGN_COPY accepts a null src2.
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->rects = a->rects;
  } else {
    if (!b) return ERROR;
    // combine() reads both sources before the result is stored, so dst may be src1 or src2.
    d->rects = combine(a->rects, b->rects, mode);
  }
  return region_type(d->rects);
}

int WINAPI GetRgnBox(HRGN h, LPRECT box) {
  RegionObject* r = region_from(h);
  if (!r || !box) return ERROR;
  *box = bounding_box(r->rects);
  return region_type(r->rects);
}

BOOL WINAPI PtInRegion(HRGN h, int x, int y) {
  RegionObject* r = region_from(h);
  // Uses the half-open rule: for {0, 0, 10, 10}, the point (10, 5) is outside.
  return r && rects_contain(r->rects, x, y);
}

int WINAPI OffsetRgn(HRGN h, int x, int y) {
  RegionObject* r = region_from(h);
  if (!r) return ERROR;
  // Every rectangle moves by the same amount, so the count, and thus the type, stays the same.
  for (RECT& c : r->rects) {
    c.left += x;
    c.right += x;
    c.top += y;
    c.bottom += y;
  }
  return region_type(r->rects);
}

// The DC keeps its own copy, in device coordinates; no region removes clipping.
int WINAPI SelectClipRgn(HDC hdc, HRGN h) {
  DcObject* dc = dc_from(hdc);
  if (!dc) return ERROR;
  // A null region turns clipping off and still reports SIMPLEREGION.
  if (!h) {
    dc->has_clip = false;
    dc->clip.clear();
    return SIMPLEREGION;
  }
  RegionObject* r = region_from(h);
  if (!r) return ERROR;
  dc->has_clip = true;
  dc->clip = r->rects;
  return region_type(dc->clip);
}

int WINAPI GetClipRgn(HDC hdc, HRGN h) {
  DcObject* dc = dc_from(hdc);
  RegionObject* r = region_from(h);
  // Returns -1 for a bad handle, 0 with no clip (leaving the region unchanged), and 1 after
  // copying the clip into it.
  if (!dc || !r) return -1;
  if (!dc->has_clip) return 0;
  r->rects = dc->clip;
  return 1;
}

// In logical coordinates, as on Windows.
int WINAPI GetClipBox(HDC hdc, LPRECT box) {
  DcObject* dc = dc_from(hdc);
  if (!dc || !box) return ERROR;
  std::vector<RECT> area;
  // Only a memory DC with a bitmap has an area; for any other DC the area stays empty, so the AND
  // below is empty too.
  if (dc->memory && dc->bitmap) area = {RECT{0, 0, dc->bitmap->width, dc->bitmap->height}};
  if (dc->has_clip) area = combine(area, dc->clip, RGN_AND);
  *box = bounding_box(area);
  // Device to logical: a 100 by 50 bitmap with viewport origin (10, 20) gives {-10, -20, 90, 30}.
  // An empty box stays {0, 0, 0, 0}.
  if (!area.empty()) {
    box->left -= dc->viewport_org.x;
    box->right -= dc->viewport_org.x;
    box->top -= dc->viewport_org.y;
    box->bottom -= dc->viewport_org.y;
  }
  return region_type(area);
}
