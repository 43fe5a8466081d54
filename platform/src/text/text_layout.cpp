// A run of text placed for TextOutA: the reference point moved by the
// alignment flags, each glyph's pen point stepped along the escapement, the
// background cell and the rules as quads. Device coordinates, y down.
#include <algorithm>
#include <cmath>

#include "text/font_engine.h"

namespace text {

constexpr double kPi = 3.14159265358979323846;

TextRun layout_run(const Font& font, const char* s, int n, int x, int y, UINT align) {
  const Metrics& m = font.metrics();
  double a = font.escapement() / 10.0 * kPi / 180.0;
  // u runs along the baseline, d from the baseline towards the descent.
  double ux = std::cos(a), uy = -std::sin(a);
  double dx = std::sin(a), dy = std::cos(a);

  TextRun run;
  run.glyphs.reserve(static_cast<size_t>(std::max(n, 0)));
  int total = 0;
  for (int i = 0; i < n; ++i) total += font.advance(static_cast<unsigned char>(s[i]));
  run.advance = total;

  double along = 0;  // from the reference point to the run's start
  switch (align & TA_CENTER) {
    case TA_RIGHT: along = -total; break;
    case TA_CENTER: along = -(total / 2); break;
    default: break;
  }
  double down = 0;  // from the reference point to the baseline
  switch (align & TA_BASELINE) {
    case TA_BASELINE: down = 0; break;
    case TA_BOTTOM: down = -m.descent; break;
    default: down = m.ascent; break;  // TA_TOP
  }
  double ox = x + along * ux + down * dx, oy = y + along * uy + down * dy;

  int pen = 0;
  for (int i = 0; i < n; ++i) {
    const Glyph& g = font.glyph(static_cast<unsigned char>(s[i]));
    int px = static_cast<int>(std::lround(ox + pen * ux)), py = static_cast<int>(std::lround(oy + pen * uy));
    if (g.width > 0 && g.height > 0) run.glyphs.push_back({&g, px + g.left, py + g.top});
    pen += g.advance;
  }

  // A band along the baseline from `from` to `to` pixels below it.
  auto band = [&](double from, double to) {
    Quad q;
    const double along_at[4] = {0, double(total), double(total), 0};
    const double down_at[4] = {from, from, to, to};
    for (int k = 0; k < 4; ++k) {
      q.x[k] = ox + along_at[k] * ux + down_at[k] * dx;
      q.y[k] = oy + along_at[k] * uy + down_at[k] * dy;
    }
    return q;
  };
  run.cell = band(-m.ascent, m.descent);
  if (font.request().lfUnderline)
    run.rules.push_back(band(m.underline_offset, m.underline_offset + m.underline_thickness));
  if (font.request().lfStrikeOut)
    run.rules.push_back(band(-m.strikeout_offset, -m.strikeout_offset + m.strikeout_thickness));

  // TA_UPDATECP: past the end for left-aligned text, back past the start for
  // right-aligned text; centred text leaves the position where it was.
  double step = 0;
  switch (align & TA_CENTER) {
    case TA_LEFT: step = total; break;
    case TA_RIGHT: step = -total; break;
    default: break;
  }
  run.next = {static_cast<LONG>(std::lround(x + step * ux)), static_cast<LONG>(std::lround(y + step * uy))};
  return run;
}

std::vector<RowSpan> quad_spans(const Quad& q) {
  std::vector<RowSpan> out;
  double top = std::min({q.y[0], q.y[1], q.y[2], q.y[3]});
  double bottom = std::max({q.y[0], q.y[1], q.y[2], q.y[3]});
  int y0 = static_cast<int>(std::ceil(top - 0.5)), y1 = static_cast<int>(std::ceil(bottom - 0.5));
  for (int y = y0; y < y1; ++y) {
    double cy = y + 0.5, lo = 1e300, hi = -1e300;
    for (int k = 0; k < 4; ++k) {
      double ax = q.x[k], ay = q.y[k], bx = q.x[(k + 1) % 4], by = q.y[(k + 1) % 4];
      if ((ay <= cy && by > cy) || (by <= cy && ay > cy)) {
        double ix = ax + (cy - ay) * (bx - ax) / (by - ay);
        lo = std::min(lo, ix);
        hi = std::max(hi, ix);
      }
    }
    if (lo > hi) continue;
    // pixel centres inside [lo, hi)
    int x0 = static_cast<int>(std::ceil(lo - 0.5)), x1 = static_cast<int>(std::ceil(hi - 0.5));
    if (x1 > x0) out.push_back({y, x0, x1});
  }
  return out;
}

}  // namespace text
