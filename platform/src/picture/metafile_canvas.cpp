// Playback begins from a fresh DC's settings and ends with the destination
// DC as it was found: its objects, colours, modes, position and clip.
#include "picture/metafile_canvas.h"

namespace picture {

MetafileCanvas::MetafileCanvas(HDC dc, Kind kind, double fl, double ft, double fr, double fb, double x, double y,
                               double cx, double cy, double ppmm_x, double ppmm_y, uint64_t work_budget)
    : dc_(dc), kind_(kind), ref_ppmm_x_(ppmm_x), ref_ppmm_y_(ppmm_y) {
  const double kx = cx / nonzero(fr - fl), ky = cy / nonzero(fb - ft);
  frame_ = Affine{kx, 0, 0, ky, x - fl * kx, y - ft * ky};
  if (kind_ == Kind::Windows) {
    // The player owns the viewport: the window (the frame, until a record
    // sets another) always fills the destination.
    state_.map_mode = kMmAnisotropic;
    state_.win_org_x = state_.vp_org_x = fl;
    state_.win_org_y = state_.vp_org_y = ft;
    state_.win_ext_x = state_.vp_ext_x = nonzero(fr - fl);
    state_.win_ext_y = state_.vp_ext_y = nonzero(fb - ft);
  }
  old_pen_ = GetCurrentObject(dc, OBJ_PEN);
  old_brush_ = GetCurrentObject(dc, OBJ_BRUSH);
  old_font_ = GetCurrentObject(dc, OBJ_FONT);
  old_text_ = GetTextColor(dc);
  old_bk_ = GetBkColor(dc);
  old_bk_mode_ = GetBkMode(dc);
  old_rop2_ = GetROP2(dc);
  old_fill_mode_ = GetPolyFillMode(dc);
  old_align_ = GetTextAlign(dc);
  GetCurrentPositionEx(dc, &old_position_);
  base_clip_ = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(dc, base_clip_) != 1) {
    DeleteObject(base_clip_);
    base_clip_ = nullptr;
  }
  LPtoDP(dc, &device_offset_, 1);
  GetClipBox(dc, &clip_box_);
  budget_ = WorkBudget(clip_box_, work_budget);
  set_guard(1);
  // a metafile starts from a fresh DC's settings
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, OPAQUE);
  SetROP2(dc, R2_COPYPEN);
  SetPolyFillMode(dc, ALTERNATE);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  MoveToEx(dc, 0, 0, nullptr);
}

MetafileCanvas::~MetafileCanvas() {
  SelectObject(dc_, old_pen_);
  SelectObject(dc_, old_brush_);
  if (old_font_) SelectObject(dc_, old_font_);
  if (pen_) DeleteObject(pen_);
  if (brush_) DeleteObject(brush_);
  if (font_) DeleteObject(font_);
  SetTextColor(dc_, old_text_);
  SetBkColor(dc_, old_bk_);
  SetBkMode(dc_, old_bk_mode_);
  SetROP2(dc_, old_rop2_);
  SetPolyFillMode(dc_, old_fill_mode_);
  SetTextAlign(dc_, old_align_);
  MoveToEx(dc_, old_position_.x, old_position_.y, nullptr);
  SelectClipRgn(dc_, base_clip_);
  if (base_clip_) DeleteObject(base_clip_);
}

}  // namespace picture
