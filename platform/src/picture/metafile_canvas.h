// What both metafile players share: the mapping from the records' logical
// coordinates to the destination, the object table, saved states, clipping,
// paths, and the figures drawn through GDI with the destination DC.
//
// Coordinates: logical (as recorded) → world transform (EMF) → page, the
// window/viewport mapping → frame, which puts the picture's frame onto the
// destination rectangle. All of it is kept as one affine map, rebuilt only
// when a record changes a part, so a LineTo record costs one multiply-add per
// coordinate and one LineTo.
//
// One file per concern: metafile_canvas.cpp (the destination DC taken and
// given back), _mapping, _objects, _states, _clip, _figures, _curves, _paths,
// _text, and _output (what is handed to GDI, cut to the guard box).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "picture/metafile_budget.h"
#include "picture/raster_image.h"

namespace picture {

// Mapping modes, numbered as the records number them.
constexpr int kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4, kMmHiEnglish = 5, kMmTwips = 6,
              kMmIsotropic = 7, kMmAnisotropic = 8;

// An extent or radius of 0 taken as 1, so nothing divides by it.
inline double nonzero(double v) { return v == 0 ? 1 : v; }

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f
  double x(double px, double py) const { return a * px + c * py + e; }
  double y(double px, double py) const { return b * px + d * py + f; }
  Affine then(const Affine& o) const {  // this, followed by o
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d, e * o.a + f * o.c + o.e,
            e * o.b + f * o.d + o.f};
  }
  bool axis_aligned() const { return b == 0 && c == 0; }
  double scale() const;  // how much a length grows, on average
};

// A recorded object, created in GDI only when it is selected (a pen's width
// depends on the mapping in force then).
struct RecordedObject {
  enum Kind { None, Pen, Brush, Font, Palette, Region } kind = None;
  DWORD style = 0;  // pen style or brush style
  double width = 0;
  COLORREF color = 0;
  ULONG_PTR hatch = 0;
  std::vector<DWORD> dashes;  // user style entries, logical units
  bool cosmetic = false;
  LOGFONTA font{};
  RasterImage pattern;  // DIB pattern brushes
};

class MetafileCanvas {
 public:
  enum class Kind { Enhanced, Windows };
  // `frame` is the picture's frame in reference units; it lands on the
  // destination rectangle (x, y, cx, cy) in dc's logical coordinates.
  MetafileCanvas(HDC dc, Kind kind, double frame_left, double frame_top, double frame_right, double frame_bottom,
                 double x, double y, double cx, double cy, double ref_pixels_per_mm_x, double ref_pixels_per_mm_y,
                 uint64_t work_budget = WorkBudget::kUnits);
  ~MetafileCanvas();
  MetafileCanvas(const MetafileCanvas&) = delete;
  MetafileCanvas& operator=(const MetafileCanvas&) = delete;

  // --- mapping
  void set_map_mode(int mode);
  void set_window_org(double x, double y);
  void set_window_ext(double x, double y);
  void set_viewport_org(double x, double y);
  void set_viewport_ext(double x, double y);
  void offset_window_org(double dx, double dy);
  void offset_viewport_org(double dx, double dy);
  void scale_window_ext(double xn, double xd, double yn, double yd);
  void scale_viewport_ext(double xn, double xd, double yn, double yd);
  void set_world(const Affine& w);
  void modify_world(const Affine& w, DWORD mode);
  const Affine& map() {
    if (dirty_) rebuild();
    return map_;
  }
  POINT point(double x, double y) {
    const Affine& m = map();
    return POINT{round(m.x(x, y)), round(m.y(x, y))};
  }
  static LONG round(double v);

  // --- objects
  void resize_table(size_t n);
  // Index of the lowest free slot (WMF) or the given one (EMF); false when out of range.
  bool store(size_t index, RecordedObject object);
  std::optional<size_t> lowest_free();
  void select(size_t index);
  void select_stock(DWORD stock);
  void remove(size_t index);

  // --- state
  void save();
  void restore(int which);
  void set_text_color(COLORREF c) { SetTextColor(dc_, c & 0x00FFFFFF); }
  void set_bk_color(COLORREF c) { SetBkColor(dc_, c & 0x00FFFFFF); }
  void set_bk_mode(int m) { SetBkMode(dc_, m); }
  void set_rop2(int r) {
    if (r >= R2_BLACK && r <= R2_WHITE) SetROP2(dc_, r);
  }
  void set_poly_fill_mode(int m) {
    if (m == ALTERNATE || m == WINDING) SetPolyFillMode(dc_, m);
  }
  void set_text_align(UINT a) { SetTextAlign(dc_, a); }
  void set_arc_clockwise(bool cw) { state_.arc_clockwise = cw; }
  void intersect_clip(double l, double t, double r, double b);
  void exclude_clip(double l, double t, double r, double b);
  void reset_clip();
  void select_clip_rects(const std::vector<RECT>& device_rects, int mode);  // rectangles in reference units

  // --- figures (logical coordinates)
  void move_to(double x, double y);
  void line_to(double x, double y);
  void polyline(const std::vector<POINT>& logical, bool from_current = false);
  void polygon(const std::vector<POINT>& logical);
  void poly_polygon(const std::vector<POINT>& logical, const std::vector<size_t>& counts);
  void poly_polyline(const std::vector<POINT>& logical, const std::vector<size_t>& counts);
  void poly_bezier(const std::vector<POINT>& logical, bool from_current);
  void rectangle(double l, double t, double r, double b);
  void round_rect(double l, double t, double r, double b, double w, double h);
  void ellipse(double l, double t, double r, double b);
  enum class ArcKind { Arc, Pie, Chord };
  void arc(ArcKind kind, double l, double t, double r, double b, double x1, double y1, double x2, double y2);
  void set_pixel(double x, double y, COLORREF c);
  void text(double x, double y, const std::string& cp1252, const RECT* opaque_logical, bool opaque);
  // A DIB (already decoded) stretched over a logical destination rectangle.
  void draw_image(const RasterImage& image, double x, double y, double cx, double cy, int64_t sx, int64_t sy,
                  int64_t sw, int64_t sh, DWORD rop = SRCCOPY);
  void pat_blt(double x, double y, double cx, double cy, DWORD rop);

  // --- paths
  void begin_path();
  void end_path() { recording_ = false; }
  void abort_path();
  void close_figure();
  void fill_path(bool stroke, bool fill);

  HDC dc() const { return dc_; }
  // The work budget is spent: nothing more will be drawn.
  bool out_of_work() const { return budget_.exhausted(); }

 private:
  struct State {
    int map_mode = 1;  // MM_TEXT
    double win_org_x = 0, win_org_y = 0, win_ext_x = 1, win_ext_y = 1;
    double vp_org_x = 0, vp_org_y = 0, vp_ext_x = 1, vp_ext_y = 1;
    Affine world;
    std::optional<size_t> pen, brush, font;  // selected recorded objects
    DWORD stock_pen = BLACK_PEN, stock_brush = WHITE_BRUSH;
    bool arc_clockwise = false;
    std::vector<RECT> clip;  // device rects of the metafile's own clip; empty + !clipped = none
    bool clipped = false;
    COLORREF text = 0, bk = 0;
    int bk_mode = OPAQUE, rop2 = R2_COPYPEN, fill_mode = ALTERNATE;
    UINT align = 0;
  };

  void rebuild();
  void apply_clip() { clip_stale_ = true; }  // the region is built when next drawn through
  void select_clip();
  // Pays for a figure about to be drawn, bringing the DC's clip up to date
  // first: a clip record only marks it stale, so a file of nothing but clip
  // changes builds no region, and each region built is paid for too.
  bool pay(uint64_t units);
  static constexpr uint64_t kClipRectUnits = 1024;  // times the square of the rectangles
  bool clip_stale_ = false;
  void realise_pen();
  void realise_brush();
  void realise_font();
  std::vector<POINT> to_device(const std::vector<POINT>& logical) const;
  void fill_device_polygons(const std::vector<std::vector<POINT>>& rings, bool stroke, bool fill);
  void flattened_arc(std::vector<POINT>& out, double l, double t, double r, double b, double a0, double sweep);
  std::vector<RECT> rect_region(double l, double t, double r, double b);
  // Output to GDI, cut to the guard box first when a figure reaches far out.
  bool within_guard(const POINT* pts, size_t n) const;
  bool within_guard(POINT a, POINT b) const { const POINT p[2] = {a, b}; return within_guard(p, 2); }
  void out_polyline(const std::vector<POINT>& pts);
  void out_polygon(const std::vector<POINT>& pts);
  // Pays for n more points in the path being recorded; false when the budget
  // cannot (a curve recorded into a path is hundreds of points from a few
  // bytes of file).
  bool record_points(size_t n) { return budget_.spend(kPathPointUnits * n); }
  static constexpr uint64_t kPathPointUnits = 64;
  // The price of a figure drawn in the box with corners a and b: its area and
  // its outline.
  uint64_t figure_in_box(POINT a, POINT b) const;

  HDC dc_;
  Kind kind_;
  double ref_ppmm_x_, ref_ppmm_y_;
  Affine frame_;  // reference units → destination
  Affine map_;
  bool dirty_ = true;
  State state_;
  std::vector<State> saved_;
  std::vector<std::optional<RecordedObject>> objects_;
  size_t free_from_ = 0;

  // what the destination DC had, restored at the end
  HGDIOBJ old_pen_, old_brush_, old_font_;
  COLORREF old_text_, old_bk_;
  int old_bk_mode_, old_rop2_, old_fill_mode_;
  UINT old_align_;
  POINT old_position_;
  HRGN base_clip_ = nullptr;  // the DC's clip when playback began (null: none)
  POINT device_offset_{0, 0};  // logical → device of the destination DC
  // The DC's clip box widened by a margin wider than any pen: GDI walks every
  // row of a figure, so one that reaches a billion pixels out is cut to this
  // box first (what lies beyond it can never show).
  RECT guard_{};
  RECT clip_box_{0, 0, 0, 0};  // the DC's, in its logical coordinates
  void set_guard(int pen_width);
  int pen_width_ = 1;    // of the pen selected, in pixels
  uint64_t pattern_units_ = 0;  // the price of the selected brush's pattern, copied by every fill
  static constexpr uint64_t kPatternPixelUnits = 4;
  LONG font_height_ = 0;  // of the font selected, in pixels
  WorkBudget budget_;
  POINT position_device_{0, 0};  // the current position, as last set
  HPEN pen_ = nullptr;
  HBRUSH brush_ = nullptr;
  HFONT font_ = nullptr;

  // the path being recorded, in destination coordinates
  bool recording_ = false;
  std::vector<std::vector<POINT>> path_;
  std::vector<bool> path_closed_;
  POINT path_position_{0, 0};
};

std::string cp1252_from_utf16(const uint16_t* text, size_t n);

}  // namespace picture
