// The object table: recorded pens, brushes and fonts, made in GDI when they
// are selected, at the scale the mapping has then.
#include "picture/metafile_canvas.h"

#include <algorithm>
#include <cmath>

#include "gdi/gdi_backend.h"

namespace picture {
namespace {

constexpr int kMaxPenWidth = 1024;
constexpr LONG kMaxFontHeight = 1024;  // pixels; a lying font record would cost FreeType dearly

}  // namespace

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


void MetafileCanvas::realise_brush() {
  HBRUSH made = nullptr;
  pattern_units_ = 0;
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
        // Making the brush copies the pattern, and so does every fill with
        // it: both are paid for by its pixels.
        if (!o.pattern.pixels.empty() && budget_.spend(kPatternPixelUnits * o.pattern.pixels.size())) {
          pattern_units_ = kPatternPixelUnits * o.pattern.pixels.size();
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
  font_height_ = std::abs(lf.lfHeight);
  SelectObject(dc_, made);
  if (font_) DeleteObject(font_);
  font_ = made;
}

}  // namespace picture
