// Pen objects: cosmetic pens (CreatePen) and geometric pens with end caps,
// joins and dash styles (ExtCreatePen).
#include "gdi/gdi_objects.h"

using namespace gdi;

namespace {

HPEN register_pen(PenObject* p) {
  return static_cast<HPEN>(reinterpret_cast<void*>(static_cast<uintptr_t>(register_object(p))));
}

// Dash lengths, in pixels, of the predefined styles of cosmetic pens.
std::vector<double> predefined_dashes(int style) {
  switch (style) {
    case PS_DASH:
      return {18, 6};
    case PS_DOT:
      return {3, 3};
    case PS_DASHDOT:
      return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
  }
}

}  // namespace

// Width 0 or 1 gives a cosmetic one-pixel pen; wider pens are geometric with
// round caps and joins, and then draw solid whatever the style.
HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto* p = new PenObject;
  p->style = static_cast<DWORD>(style);
  p->color = color & 0x00FFFFFF;
  p->null_pen = style == PS_NULL;
  p->width = width < 1 ? 1 : width;
  p->geometric = p->width > 1;
  if (!p->geometric) p->dashes = predefined_dashes(style);
  return register_pen(p);
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, CONST LOGBRUSH* lb, DWORD count, CONST DWORD* entries) {
  DWORD kind = style & PS_STYLE_MASK;
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (!lb || kind > PS_ALTERNATE || (style & PS_TYPE_MASK) > PS_GEOMETRIC) return nullptr;
  if (!geometric && width != 1) return nullptr;
  if (kind == PS_USERSTYLE ? (count == 0 || count > 16 || !entries) : count != 0) return nullptr;
  if (lb->lbStyle != BS_SOLID && lb->lbStyle != BS_NULL) return nullptr;  // patterned pens are not offered
  DWORD cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
  if (cap > PS_ENDCAP_FLAT || join > PS_JOIN_MITER) return nullptr;
  if (width > 0x7FFF) return nullptr;
  auto* p = new PenObject;
  p->style = style;
  p->geometric = geometric;
  p->width = width < 1 ? 1 : static_cast<int>(width);
  p->color = lb->lbColor & 0x00FFFFFF;
  p->null_pen = kind == PS_NULL || lb->lbStyle == BS_NULL;
  p->cap = cap == PS_ENDCAP_SQUARE ? Cap::Square : cap == PS_ENDCAP_FLAT ? Cap::Flat : Cap::Round;
  p->join = join == PS_JOIN_BEVEL ? Join::Bevel : join == PS_JOIN_MITER ? Join::Miter : Join::Round;
  if (kind == PS_USERSTYLE) {
    bool any_gap = false;
    for (DWORD i = 0; i < count; ++i) {
      p->dashes.push_back(static_cast<double>(entries[i]));
      if (i % 2 == 1 && entries[i] != 0) any_gap = true;
    }
    if (count % 2 == 1)  // an odd list repeats with dash and gap swapped
      for (DWORD i = 0; i < count; ++i) {
        p->dashes.push_back(static_cast<double>(entries[i]));
        if ((count + i) % 2 == 1 && entries[i] != 0) any_gap = true;
      }
    if (!any_gap) p->dashes.clear();  // no gaps: the dashes join into a solid line
  } else if (!geometric) {
    p->dashes = predefined_dashes(static_cast<int>(kind));
  }
  return register_pen(p);
}
