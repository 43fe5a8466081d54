// Enhanced metafiles (the published EMF record formats), played through
// MetafileCanvas. Each record is checked against its own length before any of
// its fields are read; a length that lies (too small, not a multiple of 4,
// past the file's end) ends the playback there.
#include <array>
#include <cmath>
#include <cstring>

#include "picture/metafile.h"
#include "picture/metafile_canvas.h"

namespace picture {
namespace {

// Record type numbers from the EMF record formats, limited to the ones kRecords below gives a
// handler, plus EMR_HEADER for read_emf_frame and EMR_EOF for play_emf.
enum : uint32_t {
  EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44,
  EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57,
  EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64, EMR_ABORTPATH = 68, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77,
  EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
};

// Set in an EMR_SELECTOBJECT index when it names a stock object rather than a slot of the object
// table; play_select strips it before passing the number on.
constexpr uint32_t kStockBit = 0x80000000u;
// ExtTextOut option bit asking for the record's rectangle to be filled; play_text passes it to the
// canvas as a bool.
constexpr uint32_t kEtoOpaque = 0x0002;

// Reads a little-endian 32-bit float at `at` by copying its bits; NaN and infinities become 0, so
// an Affine built from them stays finite.
float lef(Bytes b, size_t at) {
  uint32_t v = le32(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return std::isfinite(f) ? f : 0.0f;
}

// n points of 16 (small) or 32 bits at `at`, or nothing when the record is
// too short for them.
bool read_points(Bytes rec, size_t at, uint64_t n, bool small, std::vector<POINT>& out) {
  // Bytes per point: two 16-bit or two 32-bit coordinates.
  const size_t each = small ? 4 : 8;
  // Dividing the room left by the point size, rather than multiplying n by it, cannot overflow for
  // any count. For example, a 44-byte record with 16-bit points at 28 allows at most (44 - 28) / 4
  // = 4 points.
  if (at > rec.size() || n > (rec.size() - at) / each) return false;
  out.resize(static_cast<size_t>(n));
  for (size_t i = 0; i < out.size(); ++i) {
    if (small)
      out[i] = POINT{le16s(rec, at + 4 * i), le16s(rec, at + 4 * i + 2)};
    else
      out[i] = POINT{le32s(rec, at + 8 * i), le32s(rec, at + 8 * i + 4)};
  }
  return true;
}

// A DIB carried by a record (header at offBmi, bits at offBits), decoded.
bool read_record_dib(Bytes rec, uint32_t off_bmi, uint32_t cb_bmi, uint32_t off_bits, uint32_t cb_bits, RasterImage& out) {
  // The info header must be at least 12 bytes and lie wholly inside the record; on any failed
  // check decode_dib is not called and `out` is left as it was.
  if (cb_bmi < 12 || off_bmi > rec.size() || cb_bmi > rec.size() - off_bmi) return false;
  if (off_bits > rec.size()) return false;
  // The bits may run short: cb_bits is clipped to what the record holds after off_bits, so a count
  // of 1000 with 200 bytes left copies 200.
  cb_bits = static_cast<uint32_t>(std::min<size_t>(cb_bits, rec.size() - off_bits));
  std::vector<uint8_t> dib(rec.begin() + off_bmi, rec.begin() + off_bmi + cb_bmi);
  dib.insert(dib.end(), rec.begin() + off_bits, rec.begin() + off_bits + cb_bits);
  // Header and bits are joined into one buffer so decode_dib sees a packed DIB whose bits start
  // cb_bmi bytes in.
  return decode_dib(Bytes(dib), cb_bmi, false, rec.size(), out);
}

// Builds a LOGFONTA from the LOGFONTW at `at`: five 32-bit fields, eight byte fields, then the
// 32-unit UTF-16 face name converted to code page 1252.
LOGFONTA font_from_logfontw(Bytes rec, size_t at) {
  LOGFONTA lf{};
  lf.lfHeight = le32s(rec, at);
  lf.lfWidth = le32s(rec, at + 4);
  lf.lfEscapement = le32s(rec, at + 8);
  lf.lfOrientation = le32s(rec, at + 12);
  lf.lfWeight = le32s(rec, at + 16);
  lf.lfItalic = at + 20 < rec.size() ? rec[at + 20] : 0;
  lf.lfUnderline = at + 21 < rec.size() ? rec[at + 21] : 0;
  lf.lfStrikeOut = at + 22 < rec.size() ? rec[at + 22] : 0;
  lf.lfCharSet = at + 23 < rec.size() ? rec[at + 23] : 0;
  lf.lfOutPrecision = at + 24 < rec.size() ? rec[at + 24] : 0;
  lf.lfClipPrecision = at + 25 < rec.size() ? rec[at + 25] : 0;
  lf.lfQuality = at + 26 < rec.size() ? rec[at + 26] : 0;
  lf.lfPitchAndFamily = at + 27 < rec.size() ? rec[at + 27] : 0;
  uint16_t name[32] = {};
  // Only 31 units are read, so name[31] stays 0 and the name always ends there, even when the
  // record fills all 32.
  for (size_t i = 0; i < 31; ++i) name[i] = le16(rec, at + 28 + 2 * i);
  std::string face = cp1252_from_utf16(name, 32);
  // Copies at most one byte less than the array, so the value-initialised last byte remains the
  // terminator.
  std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
  return lf;
}

// ---- record handlers: each is called with a record at least as long as its
// table entry says, so the fixed fields it reads are there ----

using Canvas = MetafileCanvas;

// Draws the single-list poly records: count at 24, points from 28. The 16-bit forms are numbered
// from EMR_POLYBEZIER16 up, so one comparison picks the point size.
void play_points(Canvas& c, uint32_t type, Bytes r) {
  std::vector<POINT> pts;
  if (!read_points(r, 28, le32(r, 24), type >= EMR_POLYBEZIER16, pts)) return;
  switch (type) {
    case EMR_POLYLINE16:
    case EMR_POLYLINE:
      return c.polyline(pts);
    case EMR_POLYGON16:
    case EMR_POLYGON:
      return c.polygon(pts);
    case EMR_POLYLINETO16:
    case EMR_POLYLINETO:
      return c.polyline(pts, true);
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIER:
      return c.poly_bezier(pts, false);
    // Only EMR_POLYBEZIERTO and EMR_POLYBEZIERTO16 reach here; they pass true just as the
    // POLYLINETO forms do above.
    default:
      return c.poly_bezier(pts, true);
  }
}

// Multi-figure records: figure count at 24, total points at 28, per-figure counts from 32, then
// the points. The counts must add up to the total (e.g. 3 and 4 with total 7); otherwise nothing
// is drawn.
void play_poly_points(Canvas& c, uint32_t type, Bytes r) {
  const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
  const uint32_t polys = le32(r, 24), total = le32(r, 28);
  // min_size 32 keeps r.size() - 32 from wrapping, and this bound keeps every per-figure count
  // inside the record.
  if (polys > (r.size() - 32) / 4) return;
  std::vector<size_t> counts(polys);
  uint64_t sum = 0;
  // A record is under 4 GB, so polys is under 2^30 and the 64-bit sum stays below 2^62; it cannot
  // wrap into a false match with total.
  for (uint32_t i = 0; i < polys; ++i) sum += counts[i] = le32(r, 32 + 4 * i);
  if (sum != total) return;
  std::vector<POINT> pts;
  // The points follow the counts directly, at 32 + 4 × polys; widening polys to size_t keeps that
  // product from wrapping.
  if (!read_points(r, 32 + 4 * size_t{polys}, total, small, pts)) return;
  if (type == EMR_POLYPOLYGON16 || type == EMR_POLYPOLYGON)
    c.poly_polygon(pts, counts);
  else
    c.poly_polyline(pts, counts);
}

// Six floats at 8 (an XFORM's matrix and offset) become the Affine; the modify form adds a mode
// word at 32, hence its 36-byte minimum against 32.
void play_world_transform(Canvas& c, uint32_t type, Bytes r) {
  Affine w{lef(r, 8), lef(r, 12), lef(r, 16), lef(r, 20), lef(r, 24), lef(r, 28)};
  if (type == EMR_SETWORLDTRANSFORM)
    c.set_world(w);
  else
    c.modify_world(w, le32(r, 32));
}

// Object index at 8; without kStockBit it names a slot filled earlier by a create record.
void play_select(Canvas& c, uint32_t, Bytes r) {
  const uint32_t index = le32(r, 8);
  if (index & kStockBit)
    c.select_stock(index & ~kStockBit);
  else
    c.select(index);
}

// EMR_CREATEPEN: slot at 8, style at 12 (masked to the line style), width from the x of the width
// point at 16, colour at 24.
void play_create_pen(Canvas& c, uint32_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Pen;
  o.style = le32(r, 12) & PS_STYLE_MASK;
  o.width = le32s(r, 16);
  o.color = le32(r, 24);
  o.cosmetic = o.width == 0;  // width 0: one pixel at any scale
  c.store(le32(r, 8), std::move(o));
}

// EMR_EXTCREATEPEN: slot at 8, then from 28 style, width, brush style, colour, hatch, dash count
// at 48 and dashes from 52. A null brush style swaps the line style for PS_NULL and keeps the
// other style bits.
void play_ext_create_pen(Canvas& c, uint32_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Pen;
  o.style = le32(r, 28);
  o.width = le32(r, 32);
  o.color = le32(r, 40);
  // Here cosmetic comes from the pen-type bits of the style, not from a zero width as in
  // play_create_pen.
  o.cosmetic = (o.style & PS_TYPE_MASK) == PS_COSMETIC;
  if (le32(r, 36) == BS_NULL) o.style = (o.style & ~PS_STYLE_MASK) | PS_NULL;
  // At most 16 dash entries are kept, and only when all of them lie inside the record; otherwise
  // the pen is stored with no dashes.
  const uint32_t entries = le32(r, 48);
  if (entries <= 16 && 52 + size_t{entries} * 4 <= r.size())
    for (uint32_t i = 0; i < entries; ++i) o.dashes.push_back(le32(r, 52 + 4 * i));
  c.store(le32(r, 8), std::move(o));
}

void play_create_brush(Canvas& c, uint32_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Brush;
  o.style = le32(r, 12);
  o.color = le32(r, 16);
  o.hatch = le32(r, 20);
  c.store(le32(r, 8), std::move(o));
}

// Slot at 8; header offset and size and bits offset and size sit at 16 to 28.
void play_create_dib_brush(Canvas& c, uint32_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Brush;
  o.style = BS_DIBPATTERNPT;
  // A pattern that fails to decode still fills the slot, as a null brush, so a later select of
  // that index finds a brush.
  if (!read_record_dib(r, le32(r, 16), le32(r, 20), le32(r, 24), le32(r, 28), o.pattern)) o.style = BS_NULL;
  c.store(le32(r, 8), std::move(o));
}

// Slot at 8 and LOGFONTW from 12; min_size 104 covers its 92 bytes, so every field the conversion
// reads lies inside the record.
void play_create_font(Canvas& c, uint32_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Font;
  o.font = font_from_logfontw(r, 12);
  c.store(le32(r, 8), std::move(o));
}

void play_arc(Canvas& c, uint32_t type, Bytes r) {
  const auto kind = type == EMR_PIE     ? Canvas::ArcKind::Pie
                    : type == EMR_CHORD ? Canvas::ArcKind::Chord
                                        : Canvas::ArcKind::Arc;
  // Box at 8 to 20, start point at 24/28, end point at 32/36.
  c.arc(kind, le32s(r, 8), le32s(r, 12), le32s(r, 16), le32s(r, 20), le32s(r, 24), le32s(r, 28), le32s(r, 32),
        le32s(r, 36));
}

// Region size at 8 and mode at 12; the region follows from 16 as a 32-byte header with its
// rectangle count at 24, then 16-byte rectangles from 48.
void play_select_clip_region(Canvas& c, uint32_t, Bytes r) {
  const uint32_t bytes = le32(r, 8), mode = le32(r, 12);
  if (bytes == 0) {  // no region: only RGN_COPY means something, "no clip"
    if (mode == RGN_COPY) c.reset_clip();
    return;
  }
  const uint32_t count = le32(r, 16 + 8);
  // All rectangles must fit after byte 48; a record shorter than 48 leaves room for none, so any
  // count above 0 drops it.
  if (count > (r.size() - std::min<size_t>(r.size(), 48)) / 16) return;
  std::vector<RECT> rects(count);
  for (uint32_t i = 0; i < count; ++i)
    rects[i] = RECT{le32s(r, 48 + 16 * i), le32s(r, 52 + 16 * i), le32s(r, 56 + 16 * i), le32s(r, 60 + 16 * i)};
  c.select_clip_rects(rects, static_cast<int>(mode));
}

// Destination at 24/28 with size at 72/76, source rectangle at 32 to 44, header and bits offsets
// and sizes at 48 to 60, raster op at 68.
void play_stretch_dibits(Canvas& c, uint32_t, Bytes r) {
  RasterImage image;
  if (!read_record_dib(r, le32(r, 48), le32(r, 52), le32(r, 56), le32(r, 60), image)) return;
  // the source rectangle's y counts from the DIB's bottom row
  const int64_t sx = le32s(r, 32), sy = le32s(r, 36), sw = le32s(r, 40), sh = le32s(r, 44);
  // Example: in a 100-row DIB a source rectangle with y 10 and height 20 becomes top 100 - 10 - 20
  // = 70, rows 70 to 89 counted from the top.
  c.draw_image(image, le32s(r, 24), le32s(r, 28), le32s(r, 72), le32s(r, 76), sx, image.height - sy - sh, sw, sh,
               le32(r, 68));
}

// Draws the source rectangle at its own size (sw × sh) at the point at 24/28, with the same
// bottom-up y as play_stretch_dibits; no raster op is read.
void play_set_dibits(Canvas& c, uint32_t, Bytes r) {
  RasterImage image;
  if (!read_record_dib(r, le32(r, 48), le32(r, 52), le32(r, 56), le32(r, 60), image)) return;
  const int64_t sx = le32s(r, 32), sy = le32s(r, 36), sw = le32s(r, 40), sh = le32s(r, 44);
  c.draw_image(image, le32s(r, 24), le32s(r, 28), static_cast<double>(sw), static_cast<double>(sh), sx,
               image.height - sy - sh, sw, sh);
}

// Destination at 24 to 36, raster op at 40, source origin at 44/48, bitmap header and bits at 84
// to 96; only EMR_STRETCHBLT carries a source size at 100/104, hence its 108-byte minimum against
// 100.
void play_blt(Canvas& c, uint32_t type, Bytes r) {
  const double x = le32s(r, 24), y = le32s(r, 28), w = le32s(r, 32), h = le32s(r, 36);
  const uint32_t rop = le32(r, 40);
  if (le32(r, 88) == 0) {  // no source bitmap: a pattern operation
    c.pat_blt(x, y, w, h, rop);
    return;
  }
  RasterImage image;
  if (!read_record_dib(r, le32(r, 84), le32(r, 88), le32(r, 92), le32(r, 96), image)) return;
  // For EMR_BITBLT the source is as large as the destination: a 40 × 30 destination takes 40 × 30
  // source pixels.
  const int64_t sw = type == EMR_STRETCHBLT ? le32s(r, 100) : static_cast<int64_t>(w);
  const int64_t sh = type == EMR_STRETCHBLT ? le32s(r, 104) : static_cast<int64_t>(h);
  c.draw_image(image, x, y, w, h, le32s(r, 44), le32s(r, 48), sw, sh, rop);
}

// Reference point at 36/40, character count, string offset and options at 44 to 52, box at 56 to
// 68. The W form holds 16-bit units converted to code page 1252; the A form holds bytes.
void play_text(Canvas& c, uint32_t type, Bytes r) {
  const uint32_t chars = le32(r, 44), offset = le32(r, 48), options = le32(r, 52);
  const size_t unit = type == EMR_EXTTEXTOUTW ? 2 : 1;
  std::string text;
  // A string that does not fit in the record leaves text empty; c.text is still called, with the
  // box and the opaque flag.
  if (offset <= r.size() && chars <= (r.size() - offset) / unit) {
    if (unit == 2) {
      std::vector<uint16_t> wide(chars);
      for (uint32_t i = 0; i < chars; ++i) wide[i] = le16(r, offset + 2 * i);
      text = cp1252_from_utf16(wide.data(), wide.size());
    } else {
      text.assign(reinterpret_cast<const char*>(r.data() + offset), chars);
    }
  }
  RECT box{le32s(r, 56), le32s(r, 60), le32s(r, 64), le32s(r, 68)};
  c.text(le32s(r, 36), le32s(r, 40), text, &box, (options & kEtoOpaque) != 0);
}

// The records this player draws: type, the smallest length (in bytes, the
// 8-byte type and size included) that holds every fixed field its handler
// reads, and the handler. Shorter records are passed over; records not listed
// (comments, EMF+ among them) too.
struct RecordKind {
  uint32_t type;
  uint32_t min_size;
  // Gets the record's type, so one handler can serve several types, and the record alone as a
  // subspan of the file.
  void (*play)(Canvas&, uint32_t type, Bytes record);
};

// Order does not matter: record_kind indexes entries by type, and each type appears once.
constexpr RecordKind kRecords[] = {
    {EMR_POLYBEZIER, 28, play_points},
    {EMR_POLYGON, 28, play_points},
    {EMR_POLYLINE, 28, play_points},
    {EMR_POLYBEZIERTO, 28, play_points},
    {EMR_POLYLINETO, 28, play_points},
    {EMR_POLYPOLYLINE, 32, play_poly_points},
    {EMR_POLYPOLYGON, 32, play_poly_points},
    {EMR_SETWINDOWEXTEX, 16, [](Canvas& c, uint32_t, Bytes r) { c.set_window_ext(le32s(r, 8), le32s(r, 12)); }},
    {EMR_SETWINDOWORGEX, 16, [](Canvas& c, uint32_t, Bytes r) { c.set_window_org(le32s(r, 8), le32s(r, 12)); }},
    {EMR_SETVIEWPORTEXTEX, 16, [](Canvas& c, uint32_t, Bytes r) { c.set_viewport_ext(le32s(r, 8), le32s(r, 12)); }},
    {EMR_SETVIEWPORTORGEX, 16, [](Canvas& c, uint32_t, Bytes r) { c.set_viewport_org(le32s(r, 8), le32s(r, 12)); }},
    {EMR_SETPIXELV, 20, [](Canvas& c, uint32_t, Bytes r) { c.set_pixel(le32s(r, 8), le32s(r, 12), le32(r, 16)); }},
    {EMR_SETMAPMODE, 12, [](Canvas& c, uint32_t, Bytes r) { c.set_map_mode(le32s(r, 8)); }},
    {EMR_SETBKMODE, 12, [](Canvas& c, uint32_t, Bytes r) { c.set_bk_mode(le32s(r, 8)); }},
    {EMR_SETPOLYFILLMODE, 12, [](Canvas& c, uint32_t, Bytes r) { c.set_poly_fill_mode(le32s(r, 8)); }},
    {EMR_SETROP2, 12, [](Canvas& c, uint32_t, Bytes r) { c.set_rop2(le32s(r, 8)); }},
    {EMR_SETTEXTALIGN, 12, [](Canvas& c, uint32_t, Bytes r) { c.set_text_align(le32(r, 8)); }},
    {EMR_SETTEXTCOLOR, 12, [](Canvas& c, uint32_t, Bytes r) { c.set_text_color(le32(r, 8)); }},
    {EMR_SETBKCOLOR, 12, [](Canvas& c, uint32_t, Bytes r) { c.set_bk_color(le32(r, 8)); }},
    {EMR_MOVETOEX, 16, [](Canvas& c, uint32_t, Bytes r) { c.move_to(le32s(r, 8), le32s(r, 12)); }},
    {EMR_EXCLUDECLIPRECT, 24,
     [](Canvas& c, uint32_t, Bytes r) { c.exclude_clip(le32s(r, 8), le32s(r, 12), le32s(r, 16), le32s(r, 20)); }},
    {EMR_INTERSECTCLIPRECT, 24,
     [](Canvas& c, uint32_t, Bytes r) { c.intersect_clip(le32s(r, 8), le32s(r, 12), le32s(r, 16), le32s(r, 20)); }},
    {EMR_SCALEVIEWPORTEXTEX, 24,
     [](Canvas& c, uint32_t, Bytes r) { c.scale_viewport_ext(le32s(r, 8), le32s(r, 12), le32s(r, 16), le32s(r, 20)); }},
    {EMR_SCALEWINDOWEXTEX, 24,
     [](Canvas& c, uint32_t, Bytes r) { c.scale_window_ext(le32s(r, 8), le32s(r, 12), le32s(r, 16), le32s(r, 20)); }},
    {EMR_SAVEDC, 8, [](Canvas& c, uint32_t, Bytes) { c.save(); }},
    {EMR_RESTOREDC, 12, [](Canvas& c, uint32_t, Bytes r) { c.restore(le32s(r, 8)); }},
    {EMR_SETWORLDTRANSFORM, 32, play_world_transform},
    {EMR_MODIFYWORLDTRANSFORM, 36, play_world_transform},
    {EMR_SELECTOBJECT, 12, play_select},
    {EMR_CREATEPEN, 28, play_create_pen},
    {EMR_CREATEBRUSHINDIRECT, 24, play_create_brush},
    {EMR_DELETEOBJECT, 12, [](Canvas& c, uint32_t, Bytes r) { c.remove(le32(r, 8)); }},
    {EMR_ELLIPSE, 24, [](Canvas& c, uint32_t, Bytes r) { c.ellipse(le32s(r, 8), le32s(r, 12), le32s(r, 16), le32s(r, 20)); }},
    {EMR_RECTANGLE, 24,
     [](Canvas& c, uint32_t, Bytes r) { c.rectangle(le32s(r, 8), le32s(r, 12), le32s(r, 16), le32s(r, 20)); }},
    {EMR_ROUNDRECT, 32,
     [](Canvas& c, uint32_t, Bytes r) {
       c.round_rect(le32s(r, 8), le32s(r, 12), le32s(r, 16), le32s(r, 20), le32s(r, 24), le32s(r, 28));
     }},
    {EMR_ARC, 40, play_arc},
    {EMR_CHORD, 40, play_arc},
    {EMR_PIE, 40, play_arc},
    {EMR_LINETO, 16, [](Canvas& c, uint32_t, Bytes r) { c.line_to(le32s(r, 8), le32s(r, 12)); }},
    {EMR_ARCTO, 40, play_arc},
    {EMR_SETARCDIRECTION, 12, [](Canvas& c, uint32_t, Bytes r) { c.set_arc_clockwise(le32(r, 8) == AD_CLOCKWISE); }},
    {EMR_BEGINPATH, 8, [](Canvas& c, uint32_t, Bytes) { c.begin_path(); }},
    {EMR_ENDPATH, 8, [](Canvas& c, uint32_t, Bytes) { c.end_path(); }},
    {EMR_CLOSEFIGURE, 8, [](Canvas& c, uint32_t, Bytes) { c.close_figure(); }},
    {EMR_FILLPATH, 8, [](Canvas& c, uint32_t, Bytes) { c.fill_path(false, true); }},
    {EMR_STROKEANDFILLPATH, 8, [](Canvas& c, uint32_t, Bytes) { c.fill_path(true, true); }},
    {EMR_STROKEPATH, 8, [](Canvas& c, uint32_t, Bytes) { c.fill_path(true, false); }},
    {EMR_ABORTPATH, 8, [](Canvas& c, uint32_t, Bytes) { c.abort_path(); }},
    {EMR_EXTSELECTCLIPRGN, 16, play_select_clip_region},
    {EMR_BITBLT, 100, play_blt},
    {EMR_STRETCHBLT, 108, play_blt},
    {EMR_SETDIBITSTODEVICE, 76, play_set_dibits},
    {EMR_STRETCHDIBITS, 80, play_stretch_dibits},
    {EMR_EXTCREATEFONTINDIRECTW, 104, play_create_font},
    {EMR_EXTTEXTOUTA, 76, play_text},
    {EMR_EXTTEXTOUTW, 76, play_text},
    {EMR_POLYBEZIER16, 28, play_points},
    {EMR_POLYGON16, 28, play_points},
    {EMR_POLYLINE16, 28, play_points},
    {EMR_POLYBEZIERTO16, 28, play_points},
    {EMR_POLYLINETO16, 28, play_points},
    {EMR_POLYPOLYLINE16, 32, play_poly_points},
    {EMR_POLYPOLYGON16, 32, play_poly_points},
    {EMR_CREATEDIBPATTERNBRUSHPT, 32, play_create_dib_brush},
    {EMR_EXTCREATEPEN, 52, play_ext_create_pen},
};

// EMF record types are small numbers: the table by type.
const RecordKind* record_kind(uint32_t type) {
  // Built once, on first call: a 128-entry array of pointers into kRecords; every listed type is
  // below 128 and other slots stay null.
  static const auto by_type = [] {
    std::array<const RecordKind*, 128> t{};
    for (const RecordKind& k : kRecords) t[k.type] = &k;
    return t;
  }();
  // Types of 128 and above, like unlisted ones, get nullptr and are passed over by play_emf.
  return type < by_type.size() ? by_type[type] : nullptr;
}

}  // namespace

// Reads the header: type 1 at 0, header size at 4, bounds at 8, frame at 24, signature at 40,
// device size in pixels at 72 and in millimetres at 80. Fails when neither frame nor bounds gives
// a usable rectangle.
bool read_emf_frame(Bytes file, MetafileFrame& frame) {
  if (file.size() < 88 || le32(file, 0) != EMR_HEADER || le32(file, 40) != 0x464D4520) return false;
  const uint32_t header_size = le32(file, 4);
  // The header must also be a multiple of 4 long and within the file.
  if (header_size < 88 || header_size > file.size() || header_size % 4) return false;
  const int32_t dev_x = le32s(file, 72), dev_y = le32s(file, 76), mm_x = le32s(file, 80), mm_y = le32s(file, 84);
  // Any non-positive value keeps the 96-dpi default. Example: 1920 pixels over 508 mm gives about
  // 3.78 pixels per mm.
  if (dev_x > 0 && dev_y > 0 && mm_x > 0 && mm_y > 0) {
    frame.pixels_per_mm_x = double(dev_x) / mm_x;
    frame.pixels_per_mm_y = double(dev_y) / mm_y;
  }
  const int64_t l = le32s(file, 24), t = le32s(file, 28), r = le32s(file, 32), b = le32s(file, 36);
  // Example: a frame from 0 to 2540 (25.4 mm) at 3.78 pixels per mm gives left 0 and right 96; the
  // 2^30 limit keeps the HIMETRIC sizes inside a LONG.
  if (r > l && b > t && r - l < (1 << 30) && b - t < (1 << 30)) {  // the frame, in 0.01 mm
    frame.left = l / 100.0 * frame.pixels_per_mm_x;
    frame.top = t / 100.0 * frame.pixels_per_mm_y;
    frame.right = r / 100.0 * frame.pixels_per_mm_x;
    frame.bottom = b / 100.0 * frame.pixels_per_mm_y;
    frame.himetric_width = static_cast<LONG>(r - l);
    frame.himetric_height = static_cast<LONG>(b - t);
    return true;
  }
  // no frame: the bounds, in device pixels, inclusive
  const int64_t bl = le32s(file, 8), bt = le32s(file, 12), br = le32s(file, 16), bb = le32s(file, 20);
  // Bounds are inclusive, so right and bottom gain 1: bounds 0 to 95 give 96 pixels.
  if (br < bl || bb < bt || br - bl >= (1 << 24) || bb - bt >= (1 << 24)) return false;
  frame.left = bl, frame.top = bt, frame.right = br + 1, frame.bottom = bb + 1;
  // Pixels back to 0.01 mm: 96 pixels at 96/25.4 pixels per mm give 96 × 100 / 3.78 ≈ 2540.
  frame.himetric_width = static_cast<LONG>(std::lround((br + 1 - bl) * 100 / frame.pixels_per_mm_x));
  frame.himetric_height = static_cast<LONG>(std::lround((bb + 1 - bt) * 100 / frame.pixels_per_mm_y));
  return frame.himetric_width > 0 && frame.himetric_height > 0;
}

// Walks the records from offset 0, header included. read_emf_frame accepts only files of at least
// 88 bytes, which covers the handle count read at 56.
void play_emf(Bytes file, const MetafileFrame& frame, HDC dc, double x, double y, double cx, double cy,
              uint64_t work_budget) {
  MetafileCanvas canvas(dc, MetafileCanvas::Kind::Enhanced, frame.left, frame.top, frame.right, frame.bottom, x, y,
                        cx, cy, frame.pixels_per_mm_x, frame.pixels_per_mm_y, work_budget);
  // The header's object-handle count at 56 sizes the canvas's object table before any create
  // record stores into it.
  canvas.resize_table(le16(file, 56));
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const uint32_t type = le32(file, at), size = le32(file, at + 4);
    // A size under 8 could leave `at` stuck, and one past the end would overrun; both end
    // playback, as does a size not a multiple of 4. The loop test keeps file.size() - at from
    // wrapping.
    if (size < 8 || size % 4 || size > file.size() - at) return;
    // Nothing after EOF is played, even if the file goes on.
    if (type == EMR_EOF) return;
    const RecordKind* kind = record_kind(type);
    // The header and unlisted types have no entry and are passed over, as are records shorter than
    // their entry's minimum.
    if (kind && size >= kind->min_size) kind->play(canvas, type, file.subspan(at, size));
    // Checked after each record; once the canvas reports the budget spent, no further record is
    // played.
    if (canvas.out_of_work()) return;
    at += size;
  }
}

}  // namespace picture
