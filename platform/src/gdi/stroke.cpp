// Outlines of paths: dash patterns, end caps and joins.
#include "gdi/stroke.h"

#include <cmath>

#include "gdi/stroke_scan.h"

namespace gdi {

Stroke stroke_of(const PenObject* pen) {
  Stroke s;
  s.width = pen->width;
  s.dashes = pen->dashes;
  if (pen->geometric) {
    s.cap = pen->cap;
    s.join = pen->join;
  }
  return s;
}

void fill_convex(const PointF* pts, int n, int row_begin, int row_end, SpanSet& out) {
  scan_convex(pts, n, row_begin, row_end, [&](int y, int x0, int x1) { out.add(y, x0, x1); });
}

void fill_disk(PointF centre, double radius, int row_begin, int row_end, SpanSet& out) {
  scan_disk(centre, radius, row_begin, row_end, [&](int y, int x0, int x1) { out.add(y, x0, x1); });
}

// A dash [a, b] covers steps a - e <= step < b + e, where e is the cap's
// reach: half the width for square and round caps, nothing for flat ones.
bool dash_covers(const Stroke& s, double step) {
  if (s.dashes.empty()) return true;
  double period = 0;
  for (double d : s.dashes) period += d;
  if (period <= 0) return true;
  double reach = s.cap == Cap::Flat ? 0 : s.width / 2;
  double phase = std::fmod(step, period);
  if (phase < 0) phase += period;
  double at = 0;
  for (size_t i = 0; i < s.dashes.size(); i += 2) {
    double a = at - reach, b = at + s.dashes[i] + reach;
    for (double p : {phase, phase + period, phase - period})
      if (p >= a && p < b) return true;
    at += s.dashes[i] + (i + 1 < s.dashes.size() ? s.dashes[i + 1] : 0);
  }
  return false;
}

namespace {

PointF sub(PointF a, PointF b) { return {a.x - b.x, a.y - b.y}; }
PointF add(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }
PointF mul(PointF a, double k) { return {a.x * k, a.y * k}; }
double length(PointF a) { return std::hypot(a.x, a.y); }

// ---- one-pixel strokes ----------------------------------------------------

// A path of whole-pixel points: steps are counted along it, each segment's
// first pixel being the previous one's last.
void thin_polyline(const std::vector<POINT>& pts, bool closed, const Stroke& s, const RECT& box, SpanSet& out) {
  std::vector<POINT> path = pts;
  if (closed && path.size() > 1) path.push_back(path.front());
  int64_t total = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i)
    total += std::max(std::llabs(int64_t{path[i + 1].x} - path[i].x), std::llabs(int64_t{path[i + 1].y} - path[i].y));
  // Open paths with flat ends leave out their last point; square and round
  // ends keep it; a closed path ends where it began.
  int64_t last = closed ? std::max<int64_t>(total - 1, 0) : (s.cap == Cap::Flat ? total - 1 : total);
  // Pixels next to each other on a row are handed over as one span.
  Span run{0, 0, 0};
  auto emit = [&](int64_t x, int64_t y, int64_t g) {
    if (g > last) return;
    if (!s.solid() && !dash_covers(s, static_cast<double>(g))) return;
    const int xi = static_cast<int>(x), yi = static_cast<int>(y);
    if (yi == run.y && xi == run.x1) {
      ++run.x1;
    } else if (yi == run.y && xi == run.x0 - 1) {
      --run.x0;
    } else {
      out.add(run);
      run = Span{yi, xi, xi + 1};
    }
  };
  if (path.size() == 1) {
    walk_line(path[0].x, path[0].y, path[0].x, path[0].y, 0, 0, box, emit);
    out.add(run);
    return;
  }
  int64_t offset = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const POINT &a = path[i], &b = path[i + 1];
    int64_t n = std::max(std::llabs(int64_t{b.x} - a.x), std::llabs(int64_t{b.y} - a.y));
    walk_line(a.x, a.y, b.x, b.y, i == 0 ? 0 : 1, n, box,
              [&](int64_t x, int64_t y, int64_t k) { emit(x, y, offset + k); });
    offset += n;
  }
  out.add(run);
}

// ---- wide strokes ---------------------------------------------------------

struct WideStroker {
  const Stroke& s;
  const RECT& box;
  int row_begin, row_end;
  SpanSet& out;
  double hw;

  void convex(std::initializer_list<PointF> pts) {
    PointF buf[8];
    int n = 0;
    for (PointF p : pts) buf[n++] = p;
    fill_convex(buf, n, row_begin, row_end, out);
  }

  // A lone point (zero-length dash or path): square caps give a square
  // turned along `dir`, round caps a disk, flat caps nothing.
  void dot(PointF p, PointF dir) {
    if (s.cap == Cap::Round) return fill_disk(p, hw, row_begin, row_end, out);
    if (s.cap == Cap::Flat) return;
    PointF d = mul(dir, hw), n = PointF{-dir.y * hw, dir.x * hw};
    convex({add(add(p, d), n), add(sub(p, d), n), sub(sub(p, d), n), sub(add(p, d), n)});
  }

  void join(PointF v, PointF d0, PointF d1) {
    if (s.join == Join::Round) return fill_disk(v, hw, row_begin, row_end, out);
    double cross = d0.x * d1.y - d0.y * d1.x;
    if (cross == 0 && d0.x * d1.x + d0.y * d1.y > 0) return;  // straight on
    double side = cross > 0 ? -1 : 1;                         // the outer side of the turn
    PointF n0{-d0.y * hw * side, d0.x * hw * side}, n1{-d1.y * hw * side, d1.x * hw * side};
    PointF a = add(v, n0), b = add(v, n1);
    if (s.join == Join::Miter) {
      PointF m = add(n0, n1);
      double ml = length(m);
      // The miter's length over the width, against GDI's default limit of 10.
      if (ml > 1e-9) {
        double cos_half = ml / (2 * hw);
        if (1 / cos_half <= 10) {
          PointF tip = add(v, mul(m, hw / (ml * cos_half)));
          return convex({v, a, tip, b});
        }
      }
    }
    convex({v, a, b});
  }

  // One stretch of path drawn without a break: bodies, joins, and caps at
  // its ends unless it is closed.
  void piece(const std::vector<PointF>& p, bool closed, PointF dir_hint) {
    if (p.size() == 1) return dot(p[0], dir_hint);
    size_t segs = closed ? p.size() : p.size() - 1;
    std::vector<PointF> dirs(segs);
    for (size_t i = 0; i < segs; ++i) {
      PointF d = sub(p[(i + 1) % p.size()], p[i]);
      dirs[i] = mul(d, 1 / length(d));
    }
    for (size_t i = 0; i < segs; ++i) {
      PointF a = p[i], b = p[(i + 1) % p.size()], d = dirs[i];
      double ext_a = !closed && i == 0 && s.cap == Cap::Square ? hw : 0;
      double ext_b = !closed && i + 1 == segs && s.cap == Cap::Square ? hw : 0;
      a = sub(a, mul(d, ext_a));
      b = add(b, mul(d, ext_b));
      PointF n{-d.y * hw, d.x * hw};
      convex({add(a, n), add(b, n), sub(b, n), sub(a, n)});
    }
    for (size_t i = closed ? 0 : 1; i < segs; ++i) join(p[i], dirs[(i + segs - 1) % segs], dirs[i]);
    if (!closed && s.cap == Cap::Round) {
      fill_disk(p.front(), hw, row_begin, row_end, out);
      fill_disk(p.back(), hw, row_begin, row_end, out);
    }
  }

  // The stretches of the path, as ranges of length along it, that pass near
  // the box (near enough for caps and miters to reach it).
  std::vector<std::pair<double, double>> visible_stretches(const std::vector<PointF>& path,
                                                           const std::vector<double>& at) const {
    double margin = (s.join == Join::Miter ? 10 * hw : hw) + 2;
    double x0 = box.left - margin, x1 = box.right + margin, y0 = box.top - margin, y1 = box.bottom + margin;
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      PointF a = path[i], d = sub(path[i + 1], a);
      double u0 = 0, u1 = 1;  // Liang-Barsky
      auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        double r = q / p;
        if (p < 0) u0 = std::max(u0, r); else u1 = std::min(u1, r);
        return u0 <= u1;
      };
      if (!clip(-d.x, a.x - x0) || !clip(d.x, x1 - a.x) || !clip(-d.y, a.y - y0) || !clip(d.y, y1 - a.y)) continue;
      double len = at[i + 1] - at[i], from = at[i] + u0 * len, to = at[i] + u1 * len;
      if (!out.empty() && from <= out.back().second) out.back().second = std::max(out.back().second, to);
      else out.push_back({from, to});
    }
    return out;
  }

  void run(std::vector<PointF> pts, bool closed) {
    // Repeated points add nothing but would give segments no direction.
    std::vector<PointF> p;
    for (PointF q : pts)
      if (p.empty() || q.x != p.back().x || q.y != p.back().y) p.push_back(q);
    if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
    if (p.empty()) return;
    if (p.size() == 1) return dot(p[0], PointF{1, 0});
    if (p.size() == 2) closed = false;
    if (s.solid()) return piece(p, closed, PointF{1, 0});

    // Dashes: walk the path, cutting out each dash; the pattern starts anew
    // with every figure.
    std::vector<PointF> path = p;
    if (closed) path.push_back(p.front());
    std::vector<double> at(path.size(), 0);
    for (size_t i = 1; i < path.size(); ++i) at[i] = at[i - 1] + length(sub(path[i], path[i - 1]));
    double total = at.back();
    double period = 0;
    for (double d : s.dashes) period += d;
    auto point_at = [&](double t, size_t& seg) {
      while (seg + 2 < path.size() && at[seg + 1] < t) ++seg;
      double len = at[seg + 1] - at[seg];
      double f = len > 0 ? (t - at[seg]) / len : 0;
      return add(path[seg], mul(sub(path[seg + 1], path[seg]), f));
    };
    std::vector<std::pair<double, double>> visible = visible_stretches(path, at);
    size_t seg = 0, vis = 0;
    double t = 0;
    for (size_t i = 0; t <= total && period > 0; i += 2) {
      // Whole periods before the next stretch that can show are skipped.
      while (vis < visible.size() && visible[vis].second < t) ++vis;
      if (vis == visible.size()) break;
      if (visible[vis].first - t > 2 * period) t += std::floor((visible[vis].first - t) / period - 1) * period;
      double a = t, b = std::min(t + s.dashes[i % s.dashes.size()], total);
      t += s.dashes[i % s.dashes.size()] + s.dashes[(i + 1) % s.dashes.size()];
      std::vector<PointF> dash;
      size_t sa = seg;
      dash.push_back(point_at(a, sa));
      seg = sa;
      for (size_t k = sa + 1; k + 1 < path.size() && at[k] < b; ++k)
        if (at[k] > a) dash.push_back(path[k]);
      size_t sb = sa;
      PointF end = point_at(b, sb);
      if (b > a) dash.push_back(end);
      PointF d = sub(path[sa + 1], path[sa]);
      piece(dash, false, mul(d, 1 / length(d)));
    }
  }
};

}  // namespace

void stroke_polyline(const std::vector<PointF>& points, bool closed, const Stroke& stroke, const RECT& box,
                     SpanSet& out) {
  if (points.empty()) return;
  if (stroke.thin()) {
    std::vector<POINT> pixels;
    for (PointF p : points)
      pixels.push_back(POINT{static_cast<LONG>(std::lround(std::clamp(p.x, -kCoordLimit, kCoordLimit))),
                             static_cast<LONG>(std::lround(std::clamp(p.y, -kCoordLimit, kCoordLimit)))});
    return thin_polyline(pixels, closed, stroke, box, out);
  }
  WideStroker w{stroke, box, static_cast<int>(box.top), static_cast<int>(box.bottom), out, stroke.width / 2};
  w.run(points, closed);
}

void stroke_pixel_chain(const std::vector<POINT>& pixels, bool closed, const Stroke& stroke, SpanSet& out) {
  int64_t last = static_cast<int64_t>(pixels.size()) - 1;
  (void)closed;
  for (int64_t i = 0; i <= last; ++i) {
    if (!stroke.solid() && !dash_covers(stroke, static_cast<double>(i))) continue;
    out.add(pixels[i].y, pixels[i].x, pixels[i].x + 1);
  }
}

}  // namespace gdi
