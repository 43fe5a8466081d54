#include "picture/metafile_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gdi/gdi_backend.h"
#include "picture/render_raster.h"

namespace picture {
namespace {

constexpr int kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4, kMmHiEnglish = 5, kMmTwips = 6,
              kMmIsotropic = 7, kMmAnisotropic = 8;

bool intersect(const RECT& a, const RECT& b, RECT& out) {
  out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return out.left < out.right && out.top < out.bottom;
}

// a minus b, as up to four rectangles
void subtract(const RECT& a, const RECT& b, std::vector<RECT>& out) {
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

double nonzero(double v) { return v == 0 ? 1 : v; }

constexpr int kMaxPenWidth = 1024;
// How far past the clip box a figure is kept: further than its pen reaches
// (a mitred corner reaches out several widths), so cut edges never show.
LONG guard_margin(int pen_width) { return 6 * static_cast<LONG>(pen_width) + 16; }
constexpr LONG kMaxFontHeight = 1024;
// A metafile's clip is a short list of rectangles, rebuilt as a region on each
// change; real files keep it to a few. Saved states each hold a copy of it.
constexpr size_t kMaxClipRects = 64;
constexpr size_t kMaxSavedStates = 256;  // pixels; a lying font record would cost FreeType dearly

// Liang-Barsky: the part of segment a-b inside box (right/bottom included).
bool clip_segment(const RECT& box, double& ax, double& ay, double& bx, double& by) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - box.left, box.right - ax, ay - box.top, box.bottom - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double x0 = ax + t0 * dx, y0 = ay + t0 * dy, x1 = ax + t1 * dx, y1 = ay + t1 * dy;
  ax = x0, ay = y0, bx = x1, by = y1;
  return true;
}

// Sutherland-Hodgman: the polygon cut to the box.
std::vector<POINT> clip_polygon(const std::vector<POINT>& in, const RECT& box) {
  std::vector<std::pair<double, double>> poly;
  for (const POINT& p : in) poly.emplace_back(p.x, p.y);
  for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
    auto inside = [&](const std::pair<double, double>& p) {
      switch (edge) {
        case 0: return p.first >= box.left;
        case 1: return p.first <= box.right;
        case 2: return p.second >= box.top;
        default: return p.second <= box.bottom;
      }
    };
    auto cross = [&](const std::pair<double, double>& a, const std::pair<double, double>& b) {
      double t;
      switch (edge) {
        case 0: t = (box.left - a.first) / (b.first - a.first); break;
        case 1: t = (box.right - a.first) / (b.first - a.first); break;
        case 2: t = (box.top - a.second) / (b.second - a.second); break;
        default: t = (box.bottom - a.second) / (b.second - a.second); break;
      }
      return std::make_pair(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
    };
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const auto& cur = poly[i];
      const auto& prev = poly[(i + poly.size() - 1) % poly.size()];
      if (inside(cur)) {
        if (!inside(prev)) out.push_back(cross(prev, cur));
        out.push_back(cur);
      } else if (inside(prev)) {
        out.push_back(cross(prev, cur));
      }
    }
    poly = std::move(out);
  }
  std::vector<POINT> result;
  for (const auto& [x, y] : poly) result.push_back(POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
  return result;
}

}  // namespace

double Affine::scale() const { return std::sqrt(std::fabs(a * d - b * c)); }

LONG MetafileCanvas::round(double v) {
  if (!(v > -1e9)) return -1000000000;  // NaN and far-away points stay far away, without overflow
  if (v > 1e9) return 1000000000;
  return static_cast<LONG>(std::floor(v + 0.5));
}

MetafileCanvas::MetafileCanvas(HDC dc, Kind kind, double fl, double ft, double fr, double fb, double x, double y,
                               double cx, double cy, double ppmm_x, double ppmm_y)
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

// ---- mapping ----------------------------------------------------------------

void MetafileCanvas::set_map_mode(int mode) {
  if (kind_ == Kind::Windows || mode < kMmText || mode > kMmAnisotropic) return;  // WMF: the player's viewport rules
  state_.map_mode = mode;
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
  if (kind_ == Kind::Windows || x == 0 || y == 0) return;
  state_.vp_ext_x = x, state_.vp_ext_y = y;
  dirty_ = true;
}
void MetafileCanvas::offset_window_org(double dx, double dy) { set_window_org(state_.win_org_x + dx, state_.win_org_y + dy); }
void MetafileCanvas::offset_viewport_org(double dx, double dy) {
  set_viewport_org(state_.vp_org_x + dx, state_.vp_org_y + dy);
}
void MetafileCanvas::scale_window_ext(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  set_window_ext(state_.win_ext_x * xn / xd, state_.win_ext_y * yn / yd);
}
void MetafileCanvas::scale_viewport_ext(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  set_viewport_ext(state_.vp_ext_x * xn / xd, state_.vp_ext_y * yn / yd);
}
void MetafileCanvas::set_world(const Affine& w) {
  if (!std::isfinite(w.a * w.d - w.b * w.c) || w.a * w.d - w.b * w.c == 0) return;  // not invertible: refused
  state_.world = w;
  dirty_ = true;
}
void MetafileCanvas::modify_world(const Affine& w, DWORD mode) {
  switch (mode) {
    case 1:  // MWT_IDENTITY
      state_.world = Affine{};
      break;
    case 2:  // MWT_LEFTMULTIPLY: the new transform applies first
      set_world(w.then(state_.world));
      break;
    case 3:  // MWT_RIGHTMULTIPLY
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
    sx = ref_ppmm_x_ * mm_per_unit;
    sy = -ref_ppmm_y_ * mm_per_unit;
  }
  Affine page{sx, 0, 0, sy, s.vp_org_x - s.win_org_x * sx, s.vp_org_y - s.win_org_y * sy};
  map_ = s.world.then(page).then(frame_);
  dirty_ = false;
}

// ---- objects ----------------------------------------------------------------

void MetafileCanvas::resize_table(size_t n) { objects_.resize(std::min<size_t>(n, 65536)); }

bool MetafileCanvas::store(size_t index, RecordedObject object) {
  if (index >= objects_.size()) {
    if (kind_ == Kind::Windows || index >= 65536) return false;
    objects_.resize(index + 1);  // EMF files may undercount their handles
  }
  objects_[index] = std::move(object);
  return true;
}

// Every slot below free_from_ is taken, so a full table answers at once.
std::optional<size_t> MetafileCanvas::lowest_free() {
  while (free_from_ < objects_.size() && objects_[free_from_]) ++free_from_;
  if (free_from_ < objects_.size()) return free_from_;
  return std::nullopt;
}

void MetafileCanvas::select(size_t index) {
  if (index >= objects_.size() || !objects_[index]) return;
  switch (objects_[index]->kind) {
    case RecordedObject::Pen:
      state_.pen = index;
      realise_pen();
      break;
    case RecordedObject::Brush:
      state_.brush = index;
      realise_brush();
      break;
    case RecordedObject::Font:
      state_.font = index;
      realise_font();
      break;
    case RecordedObject::Region:
      break;  // a region selected is a clip region (WMF); not kept
    default:
      break;
  }
}

void MetafileCanvas::select_stock(DWORD stock) {
  HGDIOBJ object = GetStockObject(static_cast<int>(stock));
  if (!object) return;
  switch (GetObjectType(object)) {
    case OBJ_PEN:
      state_.pen.reset();
      state_.stock_pen = stock;
      realise_pen();
      break;
    case OBJ_BRUSH:
      state_.brush.reset();
      state_.stock_brush = stock;
      realise_brush();
      break;
    case OBJ_FONT:
      state_.font.reset();
      SelectObject(dc_, object);
      if (font_) DeleteObject(font_);
      font_ = nullptr;
      break;
    default:
      break;
  }
}

// A deleted object stays drawn with while selected (GDI keeps it until it is
// deselected), so only the record goes.
void MetafileCanvas::remove(size_t index) {
  if (index < objects_.size()) objects_[index].reset();
  free_from_ = std::min(free_from_, index);
}

void MetafileCanvas::realise_pen() {
  HPEN made = nullptr;
  if (state_.pen && *state_.pen < objects_.size() && objects_[*state_.pen]) {
    const RecordedObject& o = *objects_[*state_.pen];
    const double scale = map().scale();
    const DWORD kind = o.style & PS_STYLE_MASK;
    int width = o.cosmetic || o.width <= 0 ? 1 : std::max(1, static_cast<int>(round(o.width * scale)));
    width = std::min(width, kMaxPenWidth);
    if (!o.cosmetic && (o.style & PS_TYPE_MASK) == PS_GEOMETRIC) {
      LOGBRUSH lb{BS_SOLID, o.color & 0x00FFFFFF, 0};
      std::vector<DWORD> dashes;
      for (DWORD d : o.dashes) dashes.push_back(static_cast<DWORD>(std::max<LONG>(1, round(d * scale))));
      made = ExtCreatePen(o.style, static_cast<DWORD>(width), &lb, kind == PS_USERSTYLE ? static_cast<DWORD>(dashes.size()) : 0,
                          kind == PS_USERSTYLE ? dashes.data() : nullptr);
    }
    if (!made) made = CreatePen(static_cast<int>(kind <= PS_INSIDEFRAME ? kind : PS_SOLID), width, o.color & 0x00FFFFFF);
  }
  SelectObject(dc_, made ? static_cast<HGDIOBJ>(made) : GetStockObject(static_cast<int>(state_.stock_pen)));
  if (pen_) DeleteObject(pen_);
  pen_ = made;
  LOGPEN lp{};
  set_guard(made && GetObjectA(made, sizeof lp, &lp) == sizeof lp ? std::max<int>(1, lp.lopnWidth.x) : 1);
}

void MetafileCanvas::set_guard(int pen_width) {
  const LONG m = guard_margin(pen_width);
  guard_ = RECT{clip_box_.left - m, clip_box_.top - m, clip_box_.right + m, clip_box_.bottom + m};
}

void MetafileCanvas::realise_brush() {
  HBRUSH made = nullptr;
  if (state_.brush && *state_.brush < objects_.size() && objects_[*state_.brush]) {
    const RecordedObject& o = *objects_[*state_.brush];
    switch (o.style) {
      case BS_SOLID:
        made = CreateSolidBrush(o.color & 0x00FFFFFF);
        break;
      case BS_HATCHED:
        made = CreateHatchBrush(static_cast<int>(o.hatch <= HS_DIAGCROSS ? o.hatch : HS_CROSS), o.color & 0x00FFFFFF);
        break;
      case BS_DIBPATTERN:
      case BS_DIBPATTERNPT:
      case BS_PATTERN:
        if (!o.pattern.pixels.empty()) {
          std::vector<uint32_t> opaque(o.pattern.pixels);
          for (uint32_t& p : opaque) p &= 0x00FFFFFF;
          HBITMAP bitmap = gdi_create_bitmap_over(opaque.data(), o.pattern.width, o.pattern.height, o.pattern.width * 4);
          if (bitmap) {
            made = CreatePatternBrush(bitmap);  // keeps its own copy
            DeleteObject(bitmap);
          }
        }
        break;
      default:
        break;  // BS_NULL and anything unknown: no brush
    }
    if (!made) {
      SelectObject(dc_, GetStockObject(NULL_BRUSH));
      if (brush_) DeleteObject(brush_);
      brush_ = nullptr;
      return;
    }
  }
  SelectObject(dc_, made ? static_cast<HGDIOBJ>(made) : GetStockObject(static_cast<int>(state_.stock_brush)));
  if (brush_) DeleteObject(brush_);
  brush_ = made;
}

void MetafileCanvas::realise_font() {
  if (!state_.font || *state_.font >= objects_.size() || !objects_[*state_.font]) return;
  LOGFONTA lf = objects_[*state_.font]->font;
  const Affine& m = map();
  const double sy = std::sqrt(m.b * m.b + m.d * m.d), sx = std::sqrt(m.a * m.a + m.c * m.c);
  lf.lfHeight = round(lf.lfHeight * sy);
  lf.lfWidth = round(lf.lfWidth * sx);
  if (lf.lfHeight == 0 && objects_[*state_.font]->font.lfHeight != 0) lf.lfHeight = -1;
  lf.lfHeight = std::clamp(lf.lfHeight, -kMaxFontHeight, kMaxFontHeight);
  lf.lfWidth = std::clamp(lf.lfWidth, -kMaxFontHeight, kMaxFontHeight);
  // a y axis turned upwards turns the text's angle the other way
  if ((m.a * m.d - m.b * m.c) < 0) lf.lfEscapement = -lf.lfEscapement, lf.lfOrientation = -lf.lfOrientation;
  HFONT made = CreateFontIndirectA(&lf);
  if (!made) return;
  SelectObject(dc_, made);
  if (font_) DeleteObject(font_);
  font_ = made;
}

// ---- state --------------------------------------------------------------------

void MetafileCanvas::save() {
  if (saved_.size() >= kMaxSavedStates) return;  // a file that only saves would grow without end
  State s = state_;
  s.text = GetTextColor(dc_);
  s.bk = GetBkColor(dc_);
  s.bk_mode = GetBkMode(dc_);
  s.rop2 = GetROP2(dc_);
  s.fill_mode = GetPolyFillMode(dc_);
  s.align = GetTextAlign(dc_);
  saved_.push_back(std::move(s));
}

void MetafileCanvas::restore(int which) {
  // negative: relative to the last save; positive: the n-th save from the first
  size_t index;
  if (which < 0) {
    if (static_cast<size_t>(-static_cast<int64_t>(which)) > saved_.size()) return;
    index = saved_.size() - static_cast<size_t>(-static_cast<int64_t>(which));
  } else {
    if (which == 0 || static_cast<size_t>(which) > saved_.size()) return;
    index = static_cast<size_t>(which) - 1;
  }
  state_ = std::move(saved_[index]);
  saved_.resize(index);
  SetTextColor(dc_, state_.text);
  SetBkColor(dc_, state_.bk);
  SetBkMode(dc_, state_.bk_mode);
  SetROP2(dc_, state_.rop2);
  SetPolyFillMode(dc_, state_.fill_mode);
  SetTextAlign(dc_, state_.align);
  dirty_ = true;
  realise_pen();
  realise_brush();
  realise_font();
  apply_clip();
}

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
    double x0 = frame_.x(r.left, r.top), y0 = frame_.y(r.left, r.top);
    double x1 = frame_.x(r.right, r.bottom), y1 = frame_.y(r.right, r.bottom);
    RECT d{round(std::min(x0, x1)) + device_offset_.x, round(std::min(y0, y1)) + device_offset_.y,
           round(std::max(x0, x1)) + device_offset_.x, round(std::max(y0, y1)) + device_offset_.y};
    if (d.left < d.right && d.top < d.bottom) rects.push_back(d);
  }
  std::vector<RECT> out;
  switch (mode) {
    case RGN_AND:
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
        if (out.size() > kMaxClipRects) return;
      }
      break;
    }
    default:  // RGN_COPY
      out = rects;
      break;
  }
  if (out.size() > kMaxClipRects) return;
  state_.clip = std::move(out);
  state_.clipped = true;
  apply_clip();
}

void MetafileCanvas::apply_clip() {
  if (!state_.clipped) {
    SelectClipRgn(dc_, base_clip_);
    return;
  }
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  HRGN piece = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : state_.clip) {
    SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, piece, RGN_OR);
  }
  if (base_clip_) CombineRgn(region, region, base_clip_, RGN_AND);
  SelectClipRgn(dc_, region);
  DeleteObject(piece);
  DeleteObject(region);
}

// ---- figures ------------------------------------------------------------------

std::vector<POINT> MetafileCanvas::to_device(const std::vector<POINT>& logical) const {
  std::vector<POINT> out(logical.size());
  for (size_t i = 0; i < logical.size(); ++i)
    out[i] = POINT{round(map_.x(logical[i].x, logical[i].y)), round(map_.y(logical[i].x, logical[i].y))};
  return out;
}

void MetafileCanvas::move_to(double x, double y) {
  POINT p = point(x, y);
  if (recording_) {
    path_.push_back({p});
    path_closed_.push_back(false);
    path_position_ = p;
    return;
  }
  MoveToEx(dc_, p.x, p.y, nullptr);
  position_device_ = p;
}

void MetafileCanvas::line_to(double x, double y) {
  POINT p = point(x, y);
  if (recording_) {
    if (path_.empty()) {
      path_.push_back({path_position_});
      path_closed_.push_back(false);
    }
    path_.back().push_back(p);
    path_position_ = p;
    return;
  }
  const POINT from = position_device_;
  position_device_ = p;
  if (within_guard(from, p)) {
    LineTo(dc_, p.x, p.y);
    return;
  }
  out_polyline({from, p});
  MoveToEx(dc_, p.x, p.y, nullptr);
}

bool MetafileCanvas::within_guard(const POINT* pts, size_t n) const {
  for (size_t i = 0; i < n; ++i)
    if (pts[i].x < guard_.left || pts[i].x > guard_.right || pts[i].y < guard_.top || pts[i].y > guard_.bottom)
      return false;
  return true;
}

void MetafileCanvas::out_polyline(const std::vector<POINT>& pts) {
  if (pts.size() < 2) return;
  if (within_guard(pts.data(), pts.size())) {
    Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
    return;
  }
  // the visible pieces, each drawn as a polyline of its own
  std::vector<POINT> run;
  auto flush = [&] {
    if (run.size() >= 2) Polyline(dc_, run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  for (size_t i = 1; i < pts.size(); ++i) {
    double ax = pts[i - 1].x, ay = pts[i - 1].y, bx = pts[i].x, by = pts[i].y;
    if (!clip_segment(guard_, ax, ay, bx, by)) {
      flush();
      continue;
    }
    const POINT a{static_cast<LONG>(std::lround(ax)), static_cast<LONG>(std::lround(ay))};
    const POINT b{static_cast<LONG>(std::lround(bx)), static_cast<LONG>(std::lround(by))};
    if (run.empty() || run.back().x != a.x || run.back().y != a.y) {
      flush();
      run.push_back(a);
    }
    run.push_back(b);
  }
  flush();
}

void MetafileCanvas::out_polygon(const std::vector<POINT>& pts) {
  if (pts.size() < 2) return;
  if (within_guard(pts.data(), pts.size())) {
    Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
    return;
  }
  std::vector<POINT> cut = clip_polygon(pts, guard_);
  if (cut.size() >= 3) Polygon(dc_, cut.data(), static_cast<int>(cut.size()));
}

void MetafileCanvas::polyline(const std::vector<POINT>& logical, bool from_current) {
  map();
  std::vector<POINT> pts = to_device(logical);
  if (recording_) {
    if (from_current) {
      if (path_.empty()) path_.push_back({path_position_}), path_closed_.push_back(false);
      path_.back().insert(path_.back().end(), pts.begin(), pts.end());
    } else if (!pts.empty()) {
      path_.push_back(pts);
      path_closed_.push_back(false);
    }
    if (!pts.empty()) path_position_ = pts.back();
    return;
  }
  if (from_current) pts.insert(pts.begin(), position_device_);
  out_polyline(pts);
  if (from_current && !pts.empty()) {
    MoveToEx(dc_, pts.back().x, pts.back().y, nullptr);
    position_device_ = pts.back();
  }
}

void MetafileCanvas::polygon(const std::vector<POINT>& logical) {
  map();
  std::vector<POINT> pts = to_device(logical);
  if (recording_) {
    path_.push_back(pts);
    path_closed_.push_back(true);
    return;
  }
  out_polygon(pts);
}

void MetafileCanvas::poly_polygon(const std::vector<POINT>& logical, const std::vector<size_t>& counts) {
  map();
  std::vector<POINT> all = to_device(logical);
  std::vector<std::vector<POINT>> rings;
  size_t at = 0;
  for (size_t n : counts) {
    if (n > all.size() - at) break;
    rings.emplace_back(all.begin() + static_cast<ptrdiff_t>(at), all.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  }
  if (recording_) {
    for (auto& r : rings) {
      path_.push_back(std::move(r));
      path_closed_.push_back(true);
    }
    return;
  }
  fill_device_polygons(rings, true, true);
}

void MetafileCanvas::poly_polyline(const std::vector<POINT>& logical, const std::vector<size_t>& counts) {
  size_t at = 0;
  for (size_t n : counts) {
    if (n > logical.size() - at) break;
    polyline(std::vector<POINT>(logical.begin() + static_cast<ptrdiff_t>(at), logical.begin() + static_cast<ptrdiff_t>(at + n)));
    at += n;
  }
}

// Several closed rings filled as one figure: one polygon that walks every
// ring and comes back along the same bridges, which cancel out under both
// fill modes; then each ring's outline with the pen.
void MetafileCanvas::fill_device_polygons(const std::vector<std::vector<POINT>>& rings, bool stroke, bool fill) {
  std::vector<const std::vector<POINT>*> usable;
  for (const auto& r : rings)
    if (r.size() >= 2) usable.push_back(&r);
  if (usable.empty()) return;
  if (usable.size() == 1 && stroke && fill) {
    out_polygon(*usable[0]);
    return;
  }
  if (fill) {
    std::vector<std::vector<POINT>> cut;
    for (const auto* r : usable) {
      cut.push_back(within_guard(r->data(), r->size()) ? *r : clip_polygon(*r, guard_));
      if (cut.back().empty()) cut.pop_back();
    }
    std::vector<POINT> walk;
    for (const auto& r : cut) {
      walk.insert(walk.end(), r.begin(), r.end());
      walk.push_back(r.front());
    }
    for (size_t i = cut.size() > 0 ? cut.size() - 1 : 0; i-- > 1;) walk.push_back(cut[i].front());
    HGDIOBJ pen = SelectObject(dc_, GetStockObject(NULL_PEN));
    if (walk.size() >= 3) Polygon(dc_, walk.data(), static_cast<int>(walk.size()));
    SelectObject(dc_, pen);
  }
  if (stroke) {
    for (const auto* r : usable) {
      std::vector<POINT> closed(*r);
      closed.push_back(r->front());
      out_polyline(closed);
    }
  }
}

void MetafileCanvas::poly_bezier(const std::vector<POINT>& logical, bool from_current) {
  // flattened in destination coordinates, 16 steps per curve
  map();
  std::vector<POINT> ctl = to_device(logical);
  std::vector<POINT> out;
  POINT start;
  size_t i = 0;
  if (from_current) {
    start = recording_ ? path_position_ : position_device_;
  } else {
    if (ctl.empty()) return;
    start = ctl[0];
    i = 1;
  }
  out.push_back(start);
  for (; i + 3 <= ctl.size(); i += 3) {
    const POINT p0 = out.back(), p1 = ctl[i], p2 = ctl[i + 1], p3 = ctl[i + 2];
    for (int k = 1; k <= 16; ++k) {
      double t = k / 16.0, u = 1 - t;
      double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
      double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
      out.push_back(POINT{round(x), round(y)});
    }
    out.back() = p3;
  }
  if (recording_) {
    if (from_current && !path_.empty()) {
      path_.back().insert(path_.back().end(), out.begin() + 1, out.end());
    } else {
      path_.push_back(out);
      path_closed_.push_back(false);
    }
    path_position_ = out.back();
    return;
  }
  out_polyline(out);
  if (from_current) {
    MoveToEx(dc_, out.back().x, out.back().y, nullptr);
    position_device_ = out.back();
  }
}

void MetafileCanvas::rectangle(double l, double t, double r, double b) {
  const Affine& m = map();
  if (!m.axis_aligned() || recording_ || !within_guard(point(l, t), point(r, b))) {
    polygon({POINT{round(l), round(t)}, POINT{round(r), round(t)}, POINT{round(r), round(b)}, POINT{round(l), round(b)}});
    return;
  }
  POINT p0 = point(l, t), p1 = point(r, b);
  Rectangle(dc_, std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y));
}

void MetafileCanvas::flattened_arc(std::vector<POINT>& out, double l, double t, double r, double b, double a0,
                                   double sweep) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  const double size = (rx + ry) * map().scale();
  const double wanted = size * std::fabs(sweep) / 4;  // a step per 4 pixels of curve, 4 to 720 of them
  const int steps = !(wanted > 4) ? 4 : wanted > 720 ? 720 : static_cast<int>(wanted);
  for (int k = 0; k <= steps; ++k) {
    double a = a0 + sweep * k / steps;
    double x = cx + rx * std::cos(a), y = cy - ry * std::sin(a);
    out.push_back(POINT{round(map_.x(x, y)), round(map_.y(x, y))});
  }
}

void MetafileCanvas::round_rect(double l, double t, double r, double b, double w, double h) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  w = std::min(std::fabs(w), r - l);
  h = std::min(std::fabs(h), b - t);
  const double pi = std::numbers::pi;
  std::vector<POINT> pts;
  flattened_arc(pts, r - w, t, r, t + h, 0, pi / 2);
  flattened_arc(pts, l, t, l + w, t + h, pi / 2, pi / 2);
  flattened_arc(pts, l, b - h, l + w, b, pi, pi / 2);
  flattened_arc(pts, r - w, b - h, r, b, 3 * pi / 2, pi / 2);
  if (recording_) {
    path_.push_back(pts);
    path_closed_.push_back(true);
    return;
  }
  out_polygon(pts);
}

void MetafileCanvas::ellipse(double l, double t, double r, double b) {
  const Affine& m = map();
  if (!m.axis_aligned() || recording_ || !within_guard(point(l, t), point(r, b))) {
    std::vector<POINT> pts;
    flattened_arc(pts, l, t, r, b, 0, 2 * std::numbers::pi);
    if (recording_) {
      path_.push_back(pts);
      path_closed_.push_back(true);
    } else {
      out_polygon(pts);
    }
    return;
  }
  POINT p0 = point(l, t), p1 = point(r, b);
  Ellipse(dc_, std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y));
}

void MetafileCanvas::arc(ArcKind kind, double l, double t, double r, double b, double x1, double y1, double x2,
                         double y2) {
  const Affine& m = map();
  const bool mirrored = (m.a * m.d - m.b * m.c) < 0;
  // GDI draws counterclockwise on the device; a mirroring map or the
  // clockwise direction swaps the two radial points
  if (mirrored != state_.arc_clockwise) std::swap(x1, x2), std::swap(y1, y2);
  if (m.axis_aligned() && kind != ArcKind::Chord && !recording_ && within_guard(point(l, t), point(r, b))) {
    POINT p0 = point(l, t), p1 = point(r, b), s = point(x1, y1), e = point(x2, y2);
    int L = std::min(p0.x, p1.x), T = std::min(p0.y, p1.y), R = std::max(p0.x, p1.x), B = std::max(p0.y, p1.y);
    if (kind == ArcKind::Arc)
      Arc(dc_, L, T, R, B, s.x, s.y, e.x, e.y);
    else
      Pie(dc_, L, T, R, B, s.x, s.y, e.x, e.y);
    return;
  }
  // in logical space, counterclockwise as seen on a y-down page
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = nonzero(std::fabs(r - l) / 2), ry = nonzero(std::fabs(b - t) / 2);
  double a0 = std::atan2(-(y1 - cy) / ry, (x1 - cx) / rx), a1 = std::atan2(-(y2 - cy) / ry, (x2 - cx) / rx);
  if (mirrored != state_.arc_clockwise) std::swap(a0, a1);  // back to the recorded order, then sweep the other way
  double sweep = a1 - a0;
  if (mirrored != state_.arc_clockwise) {
    while (sweep >= 0) sweep -= 2 * std::numbers::pi;
  } else {
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
  }
  std::vector<POINT> pts;
  flattened_arc(pts, l, t, r, b, a0, sweep);
  if (kind == ArcKind::Pie) pts.push_back(point(cx, cy));
  if (recording_) {
    path_.push_back(pts);
    path_closed_.push_back(kind != ArcKind::Arc);
    return;
  }
  if (kind == ArcKind::Arc)
    out_polyline(pts);
  else
    out_polygon(pts);
}

void MetafileCanvas::set_pixel(double x, double y, COLORREF c) {
  POINT p = point(x, y);
  SetPixelV(dc_, p.x, p.y, c & 0x00FFFFFF);
}

void MetafileCanvas::text(double x, double y, const std::string& s, const RECT* box, bool opaque) {
  if (opaque && box) {
    std::vector<RECT> area = rect_region(box->left, box->top, box->right, box->bottom);
    RECT r = area[0];
    r.left -= device_offset_.x, r.right -= device_offset_.x;
    r.top -= device_offset_.y, r.bottom -= device_offset_.y;
    HBRUSH bk = CreateSolidBrush(GetBkColor(dc_));
    FillRect(dc_, &r, bk);
    DeleteObject(bk);
  }
  if (s.empty()) return;
  POINT p = point(x, y);
  TextOutA(dc_, p.x, p.y, s.data(), static_cast<int>(std::min<size_t>(s.size(), 1024)));
}

void MetafileCanvas::draw_image(const RasterImage& image, double x, double y, double cx, double cy, int64_t sx,
                                int64_t sy, int64_t sw, int64_t sh, DWORD rop) {
  POINT p0 = point(x, y), p1 = point(x + cx, y + cy);
  render_raster(image, dc_, p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, SourceRect{sx, sy, sw, sh}, rop);
}

void MetafileCanvas::pat_blt(double x, double y, double cx, double cy, DWORD rop) {
  POINT p0 = point(x, y), p1 = point(x + cx, y + cy);
  PatBlt(dc_, std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x), std::abs(p1.y - p0.y), rop);
}

// ---- paths ----------------------------------------------------------------------

void MetafileCanvas::begin_path() {
  path_.clear();
  path_closed_.clear();
  path_position_ = position_device_;
  recording_ = true;
}

void MetafileCanvas::abort_path() {
  path_.clear();
  path_closed_.clear();
  recording_ = false;
}

void MetafileCanvas::close_figure() {
  if (recording_ && !path_closed_.empty()) path_closed_.back() = true;
}

void MetafileCanvas::fill_path(bool stroke, bool fill) {
  recording_ = false;
  if (fill) {
    fill_device_polygons(path_, stroke, true);
  } else if (stroke) {
    for (size_t i = 0; i < path_.size(); ++i) {
      std::vector<POINT> pts = path_[i];
      if (path_closed_[i] && !pts.empty()) pts.push_back(pts.front());
      out_polyline(pts);
    }
  }
  path_.clear();
  path_closed_.clear();
}

std::string cp1252_from_utf16(const uint16_t* text, size_t n) {
  static constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint16_t c = text[i];
    if (c == 0) break;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] && kHigh[k] == c) mapped = static_cast<char>(0x80 + k);
    out.push_back(mapped);
  }
  return out;
}

}  // namespace picture
