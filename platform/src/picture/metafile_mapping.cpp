// From the records' logical coordinates to the destination: world transform,
// mapping mode with window and viewport, then the frame.
#include "picture/metafile_canvas.h"

#include <algorithm>
#include <cmath>

namespace picture {

// The square root of the absolute determinant is the geometric mean of the two axis scales:
// scaling x by 2 and y by 8 gives sqrt(16) = 4, whatever the signs or rotation.
double Affine::scale() const { return std::sqrt(std::fabs(a * d - b * c)); }

LONG MetafileCanvas::round(double v) {
  if (!(v > -1e9)) return -1000000000;  // NaN and far-away points stay far away, without overflow
  if (v > 1e9) return 1000000000;
  // floor(v + 0.5) rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2.
  return static_cast<LONG>(std::floor(v + 0.5));
}

void MetafileCanvas::set_map_mode(int mode) {
  // A mode outside the known range is dropped, and the previous mode stays in force.
  if (kind_ == Kind::Windows || mode < kMmText || mode > kMmAnisotropic) return;  // WMF: the player's viewport rules
  state_.map_mode = mode;
  // Each setter marks the combined map stale; rebuild recomputes it and clears the flag.
  dirty_ = true;
}
void MetafileCanvas::set_window_org(double x, double y) {
  state_.win_org_x = x, state_.win_org_y = y;
  dirty_ = true;
}
void MetafileCanvas::set_window_ext(double x, double y) {
  if (x == 0 || y == 0) return;  // refused, as SetWindowExtEx refuses it
  state_.win_ext_x = x, state_.win_ext_y = y;
  dirty_ = true;
}
void MetafileCanvas::set_viewport_org(double x, double y) {
  if (kind_ == Kind::Windows) return;
  state_.vp_org_x = x, state_.vp_org_y = y;
  dirty_ = true;
}
void MetafileCanvas::set_viewport_ext(double x, double y) {
  // Refusing zero extents keeps the extent ratios in rebuild finite and non-zero.
  if (kind_ == Kind::Windows || x == 0 || y == 0) return;
  state_.vp_ext_x = x, state_.vp_ext_y = y;
  dirty_ = true;
}
// The offsets go through the setters, so the Windows kind ignores viewport offsets too.
void MetafileCanvas::offset_window_org(double dx, double dy) { set_window_org(state_.win_org_x + dx, state_.win_org_y + dy); }
void MetafileCanvas::offset_viewport_org(double dx, double dy) {
  set_viewport_org(state_.vp_org_x + dx, state_.vp_org_y + dy);
}
void MetafileCanvas::scale_window_ext(double xn, double xd, double yn, double yd) {
  // A zero denominator refuses the whole call, and an extent scaled to zero is refused by the
  // setter.
  if (xd == 0 || yd == 0) return;
  set_window_ext(state_.win_ext_x * xn / xd, state_.win_ext_y * yn / yd);
}
void MetafileCanvas::scale_viewport_ext(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  set_viewport_ext(state_.vp_ext_x * xn / xd, state_.vp_ext_y * yn / yd);
}
void MetafileCanvas::set_world(const Affine& w) {
  // A zero or non-finite determinant is refused, so the world transform stays invertible.
  if (!std::isfinite(w.a * w.d - w.b * w.c) || w.a * w.d - w.b * w.c == 0) return;  // not invertible: refused
  state_.world = w;
  dirty_ = true;
}
// MWT_IDENTITY resets the world directly. A product that set_world refuses keeps the old world and
// still marks the map stale. Unknown modes change nothing.
void MetafileCanvas::modify_world(const Affine& w, DWORD mode) {
  switch (mode) {
    case 1:  // MWT_IDENTITY
      state_.world = Affine{};
      break;
    case 2:  // MWT_LEFTMULTIPLY: the new transform applies first
      set_world(w.then(state_.world));
      break;
    case 3:  // MWT_RIGHTMULTIPLY
      // Here the current world applies first, then w.
      set_world(state_.world.then(w));
      break;
    case 4:  // MWT_SET
      set_world(w);
      break;
    default:
      return;
  }
  dirty_ = true;
}

void MetafileCanvas::rebuild() {
  const State& s = state_;
  double sx = 1, sy = 1;
  double mm_per_unit = 0;
  // The fixed modes only choose a physical unit. MM_TEXT and unknown modes keep one unit per
  // pixel.
  switch (s.map_mode) {
    case kMmLoMetric:
      mm_per_unit = 0.1;
      break;
    case kMmHiMetric:
      mm_per_unit = 0.01;
      break;
    case kMmLoEnglish:
      mm_per_unit = 0.254;
      break;
    case kMmHiEnglish:
      mm_per_unit = 0.0254;
      break;
    case kMmTwips:
      mm_per_unit = 25.4 / 1440;
      break;
    case kMmIsotropic:
    case kMmAnisotropic:
      // For example, viewport extents (200, -100) and window extents (100, 100) give sx = 2 and sy
      // = -1. Isotropic mode takes the smaller magnitude, 1, keeping each sign, so sx = 1 and sy =
      // -1.
      sx = s.vp_ext_x / s.win_ext_x;
      sy = s.vp_ext_y / s.win_ext_y;
      if (s.map_mode == kMmIsotropic) {
        double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    default:
      break;
  }
  if (mm_per_unit > 0) {  // fixed scales: y grows upwards
    // With ref_ppmm_x_ at 4 in LoMetric, sx = 0.4. Without the minus sign on sy, fixed-scale
    // pictures would come out upside down.
    sx = ref_ppmm_x_ * mm_per_unit;
    sy = -ref_ppmm_y_ * mm_per_unit;
  }
  // The window origin lands on the viewport origin: x' = vp_org_x + (x - win_org_x) * sx. With
  // win_org_x 100, vp_org_x 10 and sx 2, x = 100 maps to 10 and x = 105 to 20.
  Affine page{sx, 0, 0, sy, s.vp_org_x - s.win_org_x * sx, s.vp_org_y - s.win_org_y * sy};
  // The world transform applies first, then the page mapping, then frame_.
  map_ = s.world.then(page).then(frame_);
  dirty_ = false;
}

}  // namespace picture
