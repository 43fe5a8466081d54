// TextOutA and the calls around it: alignment, measuring, metrics. A run is
// laid out by the text machinery and painted through the GDI span writers:
// the opaque cell as spans of the background colour, the glyphs as coverage
// spans of the text colour. Text ignores the DC's raster operation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/raster.h"
#include "text/font_objects.h"

using namespace gdi;

namespace {

// Null when the DC is unknown or has no font selected; otherwise font_of realises the face on
// first use, and it can still be null when no installed face opens.
std::shared_ptr<const text::Font> dc_font(DcObject* dc) { return dc ? text::font_of(dc->font) : nullptr; }

bool valid_string(LPCSTR s, int c) {
  // A negative count is always rejected, and a null string only when the count is non-zero, so
  // (null, 0) passes as an empty string.
  if (c < 0 || (c > 0 && !s)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}


// quad_spans yields, row by row, the pixel centres inside the quad, and each row is painted as one
// span with the given paint.
void paint_quad(const Target& t, const Paint& p, const text::Quad& q) {
  for (const text::RowSpan& r : text::quad_spans(q)) paint_span(t, p, r.y, r.x0, r.x1);
}

// The device pixels a run may touch: its glyphs, its rules and, drawn
// opaque, its cell; a pixel more on every side for the rounding of quads.
RECT run_box(const text::TextRun& run, bool opaque) {
  // The extremes start inverted, so a run with no quads and no glyphs keeps left > right and is
  // caught below.
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  auto add_quad = [&](const text::Quad& q) {
    for (int k = 0; k < 4; ++k) {
      left = std::min(left, q.x[k]), right = std::max(right, q.x[k]);
      top = std::min(top, q.y[k]), bottom = std::max(bottom, q.y[k]);
    }
  };
  if (opaque) add_quad(run.cell);
  for (const text::Quad& q : run.rules) add_quad(q);
  for (const text::PlacedGlyph& pg : run.glyphs) {
    left = std::min(left, double(pg.x)), right = std::max(right, double(pg.x + pg.glyph->width));
    top = std::min(top, double(pg.y)), bottom = std::max(bottom, double(pg.y + pg.glyph->height));
  }
  if (left > right) return RECT{0, 0, 0, 0};
  // The clamp keeps a far-off coordinate within what LONG can hold before the cast.
  auto to_int = [](double v) { return static_cast<LONG>(std::clamp(v, -1e9, 1e9)); };
  return RECT{to_int(std::floor(left)) - 1, to_int(std::floor(top)) - 1, to_int(std::ceil(right)) + 1,
              to_int(std::ceil(bottom)) + 1};
}

}  // namespace

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  DcObject* dc = dc_from(hdc);
  if (!dc || !valid_string(lpString, c)) return FALSE;
  std::shared_ptr<const text::Font> font = dc_font(dc);
  if (!font) return FALSE;
  const bool update_cp = (dc->text_align & TA_UPDATECP) != 0;
  // With TA_UPDATECP the DC's current position replaces x and y, and x and y are ignored.
  POINT ref = update_cp ? dc->position : POINT{x, y};
  const POINT origin = dc->viewport_org;
  // The layout works in device coordinates, so the viewport origin is added, with the sum formed
  // in 64 bits before it is narrowed to int.
  text::TextRun run = text::layout_run(*font, lpString, c, static_cast<int>(int64_t{ref.x} + origin.x),
                                       static_cast<int>(int64_t{ref.y} + origin.y), dc->text_align);
  // run.next is in device coordinates, so the origin is taken off again. For c == 0 the run's
  // length is 0, next equals the reference point and the position stays where it was.
  if (update_cp) dc->position = POINT{run.next.x - origin.x, run.next.y - origin.y};
  // The current position is already updated, and there is nothing to paint.
  if (c == 0) return TRUE;
  if (dc->device) {
    // The box covers the cell only when it will be painted opaque; glyphs and rules are always
    // included.
    RECT box = run_box(run, dc->bk_mode == OPAQUE);
    prepare_device_page(dc, &box);
  }
  Target t;
  if (!make_target(dc, t, true)) return FALSE;
  // A target with no pixels is not an error: the call succeeds and draws nothing.
  if (t.empty()) return TRUE;

  // Painting order matters: the cell goes first so that the glyphs, then the rules, land on top of
  // it.
  if (dc->bk_mode == OPAQUE) paint_quad(t, solid_copy(t.surface, dc->bk_color), run.cell);
  const uint32_t ink = surface_color(t.surface, dc->text_color);
  for (const text::PlacedGlyph& pg : run.glyphs) {
    const text::Glyph& g = *pg.glyph;
    // Glyph boxes are half-open; a glyph wholly outside the target's bounds costs no span calls.
    if (pg.x >= t.bounds.right || pg.x + g.width <= t.bounds.left || pg.y >= t.bounds.bottom ||
        pg.y + g.height <= t.bounds.top)
      continue;
    // Each coverage row is width bytes long, so row r starts at r * width.
    for (int row = 0; row < g.height; ++row)
      paint_coverage_span(t, ink, pg.y + row, pg.x, &g.coverage[static_cast<size_t>(row) * g.width], g.width);
  }
  const Paint rule = solid_copy(t.surface, dc->text_color);
  for (const text::Quad& q : run.rules) paint_quad(t, rule, q);
  return TRUE;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  DcObject* dc = dc_from(hdc);
  if (!dc) return GDI_ERROR;
  UINT previous = dc->text_align;
  // Bits outside TA_MASK are dropped; the previous value is returned unmasked as stored.
  dc->text_align = align & TA_MASK;
  return previous;
}

UINT WINAPI GetTextAlign(HDC hdc) {
  DcObject* dc = dc_from(hdc);
  return dc ? dc->text_align : GDI_ERROR;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  DcObject* dc = dc_from(hdc);
  if (!dc || !psizl || !valid_string(lpString, c)) return FALSE;
  std::shared_ptr<const text::Font> font = dc_font(dc);
  if (!font) return FALSE;
  *psizl = font->extent(lpString, c);
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  DcObject* dc = dc_from(hdc);
  if (!dc || !lptm) return FALSE;
  std::shared_ptr<const text::Font> font = dc_font(dc);
  if (!font) return FALSE;
  const text::Metrics& m = font->metrics();
  const LOGFONTA& lf = font->request();
  TEXTMETRICA tm{};
  tm.tmHeight = m.height;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmInternalLeading = m.internal_leading;
  tm.tmExternalLeading = m.external_leading;
  tm.tmAveCharWidth = m.ave_char_width;
  tm.tmMaxCharWidth = m.max_char_width;
  tm.tmWeight = m.weight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = static_cast<BYTE>(lf.lfItalic != 0);
  tm.tmUnderlined = static_cast<BYTE>(lf.lfUnderline != 0);
  tm.tmStruckOut = static_cast<BYTE>(lf.lfStrikeOut != 0);
  // TMPF_FIXED_PITCH set means a variable-pitch font.
  tm.tmPitchAndFamily = static_cast<BYTE>((m.fixed_pitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                          (lf.lfPitchAndFamily & 0xF0));
  tm.tmCharSet = ANSI_CHARSET;
  *lptm = tm;
  return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
  DcObject* dc = dc_from(hdc);
  if (!dc) return 0;
  std::shared_ptr<const text::Font> font = dc_font(dc);
  if (!font) return 0;
  const std::string& face = font->face().family;
  // A null buffer asks for the size needed: the family's length plus the terminator.
  if (!lpName) return static_cast<int>(face.size()) + 1;
  if (c <= 0) return 0;
  // Long names are cut: a 15-character family with c = 8 copies 7 characters, terminates them and
  // returns 8.
  int n = std::min(static_cast<int>(face.size()), c - 1);
  std::memcpy(lpName, face.data(), static_cast<size_t>(n));
  lpName[n] = '\0';
  return n + 1;
}
