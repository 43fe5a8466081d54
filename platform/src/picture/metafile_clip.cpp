// The metafile's own clip: a short list of device rectangles, combined with
// the clip the destination DC had and selected as a region on each change.
#include "picture/metafile_canvas.h"

#include <algorithm>

namespace picture {
namespace {

// out is written even when the result is empty. Only a positive area counts as an intersection.
bool intersect(const RECT& a, const RECT& b, RECT& out) {
  out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return out.left < out.right && out.top < out.bottom;
}

// a minus b, as up to four rectangles
void subtract(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  // The top and bottom bands span a's full width, and the side strips cover only the overlap's
  // rows, so the pieces never overlap. Example: (0,0,10,10) minus (3,3,6,6) gives four rectangles.
  RECT overlap;
  if (!intersect(a, b, overlap)) {
    out.push_back(a);
    return;
  }
  if (a.top < overlap.top) out.push_back(RECT{a.left, a.top, a.right, overlap.top});
  if (overlap.bottom < a.bottom) out.push_back(RECT{a.left, overlap.bottom, a.right, a.bottom});
  if (a.left < overlap.left) out.push_back(RECT{a.left, overlap.top, overlap.left, overlap.bottom});
  if (overlap.right < a.right) out.push_back(RECT{overlap.right, overlap.top, a.right, overlap.bottom});
}

// Real files keep their clip to a few rectangles; one piling up holes is
// refused beyond this many.
constexpr size_t kMaxClipRects = 64;

}  // namespace

// All four corners are mapped because the map may rotate or shear. The device rectangle is their
// bounding box, offset from the DC's logical coordinates to device coordinates.
std::vector<RECT> MetafileCanvas::rect_region(double l, double t, double r, double b) {
  const Affine& m = map();
  double xs[4] = {m.x(l, t), m.x(r, t), m.x(l, b), m.x(r, b)};
  double ys[4] = {m.y(l, t), m.y(r, t), m.y(l, b), m.y(r, b)};
  RECT rect{round(*std::min_element(xs, xs + 4)) + device_offset_.x, round(*std::min_element(ys, ys + 4)) + device_offset_.y,
            round(*std::max_element(xs, xs + 4)) + device_offset_.x, round(*std::max_element(ys, ys + 4)) + device_offset_.y};
  return {rect};
}

void MetafileCanvas::intersect_clip(double l, double t, double r, double b) {
  RECT with = rect_region(l, t, r, b)[0];
  std::vector<RECT> out;
  // With no clip yet, intersecting with everything leaves just this rectangle. An empty result
  // still sets clipped, and an empty clipped list lets nothing draw.
  if (!state_.clipped) {
    if (with.left < with.right && with.top < with.bottom) out.push_back(with);
  } else {
    for (const RECT& c : state_.clip) {
      RECT i;
      if (intersect(c, with, i)) out.push_back(i);
    }
  }
  state_.clip = std::move(out);
  state_.clipped = true;
  apply_clip();
}

void MetafileCanvas::exclude_clip(double l, double t, double r, double b) {
  RECT without = rect_region(l, t, r, b)[0];
  // No clip is treated as a huge rectangle, so subtracting a hole leaves up to four pieces around
  // it.
  std::vector<RECT> from = state_.clipped ? state_.clip : std::vector<RECT>{RECT{-1000000000, -1000000000, 1000000000, 1000000000}};
  std::vector<RECT> out;
  for (const RECT& c : from) subtract(c, without, out);
  if (out.size() > kMaxClipRects) return;  // a file piling up holes: the clip stays as it was
  state_.clip = std::move(out);
  state_.clipped = true;
  apply_clip();
}

void MetafileCanvas::reset_clip() {
  state_.clip.clear();
  state_.clipped = false;
  apply_clip();
}

void MetafileCanvas::select_clip_rects(const std::vector<RECT>& reference_rects, int mode) {
  std::vector<RECT> rects;
  for (const RECT& r : reference_rects) {
    // These rectangles go through frame_ only. The world transform and the window/viewport mapping
    // do not apply to them.
    double x0 = frame_.x(r.left, r.top), y0 = frame_.y(r.left, r.top);
    double x1 = frame_.x(r.right, r.bottom), y1 = frame_.y(r.right, r.bottom);
    RECT d{round(std::min(x0, x1)) + device_offset_.x, round(std::min(y0, y1)) + device_offset_.y,
           round(std::max(x0, x1)) + device_offset_.x, round(std::max(y0, y1)) + device_offset_.y};
    if (d.left < d.right && d.top < d.bottom) rects.push_back(d);
  }
  std::vector<RECT> out;
  switch (mode) {
    case RGN_AND:
      // ANDing with no clip means the given rectangles become the clip as they are.
      if (!state_.clipped) {
        out = rects;
      } else {
        for (const RECT& c : state_.clip)
          for (const RECT& r : rects) {
            RECT i;
            if (intersect(c, r, i)) out.push_back(i);
          }
      }
      break;
    case RGN_OR:
    case RGN_XOR:  // drawn as a union
      if (!state_.clipped) return;  // the union with "everything" is everything
      out = state_.clip;
      out.insert(out.end(), rects.begin(), rects.end());
      if (out.size() > kMaxClipRects) return;
      break;
    case RGN_DIFF: {
      out = state_.clipped ? state_.clip : std::vector<RECT>{RECT{-1000000000, -1000000000, 1000000000, 1000000000}};
      for (const RECT& r : rects) {
        std::vector<RECT> next;
        for (const RECT& c : out) subtract(c, r, next);
        out = std::move(next);
        // Checking after each subtraction stops the list from growing up to fourfold per rectangle
        // before it is refused.
        if (out.size() > kMaxClipRects) return;
      }
      break;
    }
    default:  // RGN_COPY
      out = rects;
      break;
  }
  // This final check covers RGN_AND, which can produce one piece for every pairing of the old and
  // new rectangles.
  if (out.size() > kMaxClipRects) return;
  state_.clip = std::move(out);
  state_.clipped = true;
  apply_clip();
}

// The region is paid for before it is built. The price grows with the square of the rectangle
// count: 3 rectangles cost 1024 × 4 × 4 = 16384 units. If that payment is refused, the clip stays
// stale and the budget stays exhausted.
bool MetafileCanvas::pay(uint64_t units) {
  if (clip_stale_) {
    const uint64_t n = state_.clip.size() + 1;
    if (!budget_.spend(kClipRectUnits * n * n)) return false;
    select_clip();
    clip_stale_ = false;
  }
  return budget_.spend(units);
}

void MetafileCanvas::select_clip() {
  if (!state_.clipped) {
    // With no metafile clip, the DC gets back exactly the clip it had when playback began.
    SelectClipRgn(dc_, base_clip_);
    return;
  }
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  HRGN piece = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : state_.clip) {
    SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, piece, RGN_OR);
  }
  // ANDing with the starting clip keeps the metafile from drawing outside what the destination
  // allowed.
  if (base_clip_) CombineRgn(region, region, base_clip_, RGN_AND);
  SelectClipRgn(dc_, region);
  // SelectClipRgn keeps its own copy, so both regions can be deleted here.
  DeleteObject(piece);
  DeleteObject(region);
}

}  // namespace picture
