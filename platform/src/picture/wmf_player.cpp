// Windows metafiles (the published WMF record formats), with or without the
// 22-byte placeable header, played through MetafileCanvas. Record sizes are
// in 16-bit words and parameters are stored last-first; every record is
// checked against its own length, and a length that lies ends the playback.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "picture/metafile.h"
#include "picture/metafile_canvas.h"

namespace picture {
namespace {

// Function numbers as each record stores them, read from the record's bytes 4 and 5.
enum : uint16_t {
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E, META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0,
  META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E, META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412,
  META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830, META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41, META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43,
  META_CREATEPALETTE = 0x00F7, META_CREATEPATTERNBRUSH = 0x01F9, META_CREATEREGION = 0x06FF,
};

// This value in the first four bytes marks a placeable metafile. locate then skips the 22-byte
// header that precedes the standard one.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22, kHeaderSize = 18;
// ExtTextOut options: either flag means the record carries a clipping or opaquing rectangle before
// the string.
constexpr uint16_t kEtoOpaque = 0x0002, kEtoClipped = 0x0004;

// Parameter i (16-bit words after the function number).
int16_t p16(Bytes r, size_t i) { return le16s(r, 6 + 2 * i); }
// This is the 32-bit parameter starting at word i, with the low word first. As with p16, a value
// that does not fit within the record reads 0.
uint32_t p32(Bytes r, size_t i) { return le32(r, 6 + 2 * i); }
// Counts the parameter words after the 6-byte prefix of size and function; an odd trailing byte is
// not counted.
size_t words(Bytes r) { return r.size() >= 6 ? (r.size() - 6) / 2 : 0; }

// Reads n points of two words each, x then y, starting at first_word. It answers false, leaving
// out untouched, when the record holds fewer than n whole points. For example, with 7 words and a
// first_word of 1, at most 3 points fit.
bool read_points(Bytes r, size_t first_word, uint64_t n, std::vector<POINT>& out) {
  if (first_word > words(r) || n > (words(r) - first_word) / 2) return false;
  out.resize(static_cast<size_t>(n));
  for (size_t i = 0; i < out.size(); ++i) out[i] = POINT{p16(r, first_word + 2 * i), p16(r, first_word + 2 * i + 1)};
  return true;
}

// The DIB runs from its first word to the record's end. The record's byte size serves as the file
// size for plausible_pixels, so a small record cannot claim a huge bitmap.
bool read_dib(Bytes r, size_t first_word, RasterImage& out) {
  size_t at = 6 + 2 * first_word;
  if (at >= r.size()) return false;
  return decode_dib(r.subspan(at), 0, false, r.size(), out);
}

using Canvas = MetafileCanvas;

// Stores a created object in the lowest free slot of the canvas's object table. Later select and
// delete records refer to objects by these slot numbers.
void create(Canvas& c, RecordedObject o) {
  // a full table drops the object; selecting its slot later selects nothing
  if (auto slot = c.lowest_free()) c.store(*slot, std::move(o));
}

// ---- record handlers: each is called with a record holding at least the
// parameter words its table entry says ----

void play_arc(Canvas& c, uint16_t function, Bytes r) {
  // One handler serves all three records, and the function number chooses the shape.
  const auto kind = function == META_PIE     ? Canvas::ArcKind::Pie
                    : function == META_CHORD ? Canvas::ArcKind::Chord
                                             : Canvas::ArcKind::Arc;
  // Parameters are stored last-first, so word 7 is the canvas call's first coordinate and word 0
  // its last.
  c.arc(kind, p16(r, 7), p16(r, 6), p16(r, 5), p16(r, 4), p16(r, 3), p16(r, 2), p16(r, 1), p16(r, 0));
}

void play_points(Canvas& c, uint16_t function, Bytes r) {
  std::vector<POINT> pts;
  // The count is read as unsigned, so a stored -1 becomes 65535, which read_points refuses unless
  // the record really holds that many points.
  if (!read_points(r, 1, static_cast<uint16_t>(p16(r, 0)), pts)) return;
  if (function == META_POLYGON)
    c.polygon(pts);
  else
    c.polyline(pts);
}

void play_poly_polygon(Canvas& c, uint16_t, Bytes r) {
  // Word 0 gives the number of polygons, followed by one point count per polygon and then all the
  // points. For example, polygons of 3 and 4 points put their counts in words 1 and 2 and their 7
  // points in words 3 to 16.
  const size_t polys = static_cast<uint16_t>(p16(r, 0));
  // The counts themselves must fit before they are read.
  if (polys + 1 > words(r)) return;
  std::vector<size_t> counts(polys);
  // The total is 64-bit, since up to 65535 counts of 65535 points each would overflow 32 bits.
  // read_points then drops the record if the points do not fit.
  uint64_t total = 0;
  for (size_t i = 0; i < polys; ++i) total += counts[i] = static_cast<uint16_t>(p16(r, 1 + i));
  std::vector<POINT> pts;
  if (!read_points(r, 1 + polys, total, pts)) return;
  c.poly_polygon(pts, counts);
}

void play_text_out(Canvas& c, uint16_t, Bytes r) {
  // Word 0 is the string's byte length. The string is padded to whole words, so 5 bytes take 3
  // words, and y then x follow it.
  const size_t length = static_cast<uint16_t>(p16(r, 0));
  const size_t string_words = (length + 1) / 2;
  // Room is needed for the count, the string and both coordinates.
  if (1 + string_words + 2 > words(r)) return;
  // Byte 8 is where word 1, the first byte of the string, begins.
  std::string text(reinterpret_cast<const char*>(r.data() + 8), length);
  c.text(p16(r, 1 + string_words + 1), p16(r, 1 + string_words), text, nullptr, false);
}

void play_ext_text_out(Canvas& c, uint16_t, Bytes r) {
  // The fixed words come first: y, x, the byte length and the options.
  const int16_t y = p16(r, 0), x = p16(r, 1);
  const size_t length = static_cast<uint16_t>(p16(r, 2));
  const uint16_t options = static_cast<uint16_t>(p16(r, 3));
  size_t at = 4;
  RECT box{};
  // The rectangle is only present in the record when one of these two flags is set. Without it,
  // the string starts at word 4 instead of word 8.
  const bool has_box = (options & (kEtoOpaque | kEtoClipped)) != 0;
  if (has_box) {
    if (words(r) < 8) return;
    box = RECT{p16(r, 4), p16(r, 5), p16(r, 6), p16(r, 7)};
    at = 8;
  }
  // Any words after the padded string are not read.
  if (at + (length + 1) / 2 > words(r)) return;
  std::string text(reinterpret_cast<const char*>(r.data() + 6 + 2 * at), length);
  c.text(x, y, text, has_box ? &box : nullptr, (options & kEtoOpaque) != 0);
}

// Parameters (last first): rop, source x and y, the DIB follows; a record with
// no room for a DIB is a pattern operation.
void play_dib_bit_blt(Canvas& c, uint16_t, Bytes r) {
  // A record of only its nine fixed words carries no DIB. It is drawn as a pattern fill of the
  // destination with the record's raster operation.
  if (words(r) <= 9) return c.pat_blt(p16(r, 8), p16(r, 7), p16(r, 6), p16(r, 5), p32(r, 0));
  RasterImage image;
  if (!read_dib(r, 8, image)) return;
  // A plain blit does not stretch, so the destination width and height also serve as the source
  // size.
  const int64_t h = p16(r, 4), w = p16(r, 5), sy = p16(r, 2), sx = p16(r, 3);
  c.draw_image(image, p16(r, 7), p16(r, 6), static_cast<double>(w), static_cast<double>(h), sx, sy, w, h, p32(r, 0));
}

void play_dib_stretch_blt(Canvas& c, uint16_t, Bytes r) {
  // As with the plain blit, ten words and no DIB mean a pattern fill.
  if (words(r) <= 10) return c.pat_blt(p16(r, 9), p16(r, 8), p16(r, 7), p16(r, 6), p32(r, 0));
  RasterImage image;
  if (!read_dib(r, 10, image)) return;
  const int64_t sh = p16(r, 2), sw = p16(r, 3), sy = p16(r, 4), sx = p16(r, 5);
  c.draw_image(image, p16(r, 9), p16(r, 8), p16(r, 7), p16(r, 6), sx, sy, sw, sh, p32(r, 0));
}

// rop, usage, source h w y x, destination h w y x, the DIB
void play_stretch_dib(Canvas& c, uint16_t, Bytes r) {
  RasterImage image;
  if (!read_dib(r, 11, image)) return;
  const int64_t sh = p16(r, 3), sw = p16(r, 4), sy = p16(r, 5), sx = p16(r, 6);
  // The record's source y counts up from the picture's bottom edge, while RasterImage rows go top
  // first. For a height of 100, sy 10 and sh 30, drawing starts at row 60.
  c.draw_image(image, p16(r, 10), p16(r, 9), p16(r, 8), p16(r, 7), sx, image.height - sy - sh, sw, sh, p32(r, 0));
}

// usage, scans, start, y, x of the DIB, height, width, destination y, x, the DIB
void play_set_dib_to_dev(Canvas& c, uint16_t, Bytes r) {
  RasterImage image;
  if (!read_dib(r, 9, image)) return;
  const int64_t sy = p16(r, 3), sx = p16(r, 4), h = p16(r, 5), w = p16(r, 6);
  // Same bottom-up source y as above. This record passes no raster operation, and its start and
  // scan-count words are not read.
  c.draw_image(image, p16(r, 8), p16(r, 7), static_cast<double>(w), static_cast<double>(h), sx, image.height - sy - h,
               w, h);
}

void play_create_pen(Canvas& c, uint16_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Pen;
  // Word 0 holds the style, word 1 the width, and words 3 and 4 the colour (min_words 5 covers
  // them). Bits outside PS_STYLE_MASK are dropped.
  o.style = static_cast<uint16_t>(p16(r, 0)) & PS_STYLE_MASK;
  o.width = p16(r, 1);
  o.color = p32(r, 3);
  // A zero width marks the pen as cosmetic.
  o.cosmetic = o.width == 0;
  create(c, std::move(o));
}

// Word 0 holds the style, words 1 and 2 the colour, and word 3 the hatch.
void play_create_brush(Canvas& c, uint16_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Brush;
  o.style = static_cast<uint16_t>(p16(r, 0));
  o.color = p32(r, 1);
  o.hatch = static_cast<uint16_t>(p16(r, 3));
  create(c, std::move(o));
}

void play_create_dib_brush(Canvas& c, uint16_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Brush;
  o.style = BS_DIBPATTERNPT;
  // A pattern that does not decode becomes a null brush. The brush still takes its slot.
  if (!read_dib(r, 2, o.pattern)) o.style = BS_NULL;
  create(c, std::move(o));
}

void play_create_font(Canvas& c, uint16_t, Bytes r) {
  RecordedObject o;
  o.kind = RecordedObject::Font;
  LOGFONTA& lf = o.font;
  lf.lfHeight = p16(r, 0);
  lf.lfWidth = p16(r, 1);
  lf.lfEscapement = p16(r, 2);
  lf.lfOrientation = p16(r, 3);
  lf.lfWeight = p16(r, 4);
  // Byte 16 (word 5) is where the one-byte fields begin, after the five 16-bit ones. min_words 9
  // makes the record at least 24 bytes long, so bytes 16 to 23 are present.
  const size_t at = 6 + 10;
  lf.lfItalic = r[at], lf.lfUnderline = r[at + 1], lf.lfStrikeOut = r[at + 2], lf.lfCharSet = r[at + 3];
  lf.lfOutPrecision = r[at + 4], lf.lfClipPrecision = r[at + 5], lf.lfQuality = r[at + 6];
  lf.lfPitchAndFamily = r[at + 7];
  // Copies at most 31 name bytes, and stops early at a NUL or the record's end.
  for (size_t k = 0; k < sizeof lf.lfFaceName - 1 && at + 8 + k < r.size(); ++k) {
    lf.lfFaceName[k] = static_cast<CHAR>(r[at + 8 + k]);
    if (!lf.lfFaceName[k]) break;
  }
  create(c, std::move(o));
}

// Objects not drawn with, which still take a slot that later records count on.
void play_create_unused(Canvas& c, uint16_t function, Bytes) {
  RecordedObject o;
  // Palettes and regions keep their own kinds. Every other record sent here becomes a brush.
  o.kind = function == META_CREATEPALETTE  ? RecordedObject::Palette
           : function == META_CREATEREGION ? RecordedObject::Region
                                           : RecordedObject::Brush;
  // A pattern brush's bitmap is not read, so it draws as a null brush.
  if (function == META_CREATEPATTERNBRUSH) o.style = BS_NULL;
  create(c, std::move(o));
}

// The records this player draws: function, the parameter words its handler
// reads at fixed places, and the handler. A record with fewer words is passed
// over, except one that creates an object: that still takes its slot, empty,
// so the objects after it keep their numbers.
struct RecordKind {
  // This is the record's function number, the key record_kind searches on.
  uint16_t function;
  // The handler reads at most this many fixed parameter words without a length check of its own.
  uint16_t min_words;
  // This receives the whole record, size and function prefix included.
  void (*play)(Canvas&, uint16_t function, Bytes record);
};

// Entries may come in any order, because record_kind sorts its own copy.
constexpr RecordKind kRecords[] = {
    {META_SAVEDC, 0, [](Canvas& c, uint16_t, Bytes) { c.save(); }},
    {META_CREATEPALETTE, 0, play_create_unused},
    {META_SETBKMODE, 1, [](Canvas& c, uint16_t, Bytes r) { c.set_bk_mode(p16(r, 0)); }},
    {META_SETMAPMODE, 1, [](Canvas& c, uint16_t, Bytes r) { c.set_map_mode(p16(r, 0)); }},
    {META_SETROP2, 1, [](Canvas& c, uint16_t, Bytes r) { c.set_rop2(p16(r, 0)); }},
    {META_SETPOLYFILLMODE, 1, [](Canvas& c, uint16_t, Bytes r) { c.set_poly_fill_mode(p16(r, 0)); }},
    {META_RESTOREDC, 1, [](Canvas& c, uint16_t, Bytes r) { c.restore(p16(r, 0)); }},
    {META_SELECTOBJECT, 1, [](Canvas& c, uint16_t, Bytes r) { c.select(static_cast<uint16_t>(p16(r, 0))); }},
    {META_SETTEXTALIGN, 1, [](Canvas& c, uint16_t, Bytes r) { c.set_text_align(static_cast<uint16_t>(p16(r, 0))); }},
    {META_DIBCREATEPATTERNBRUSH, 2, play_create_dib_brush},
    {META_DELETEOBJECT, 1, [](Canvas& c, uint16_t, Bytes r) { c.remove(static_cast<uint16_t>(p16(r, 0))); }},
    {META_CREATEPATTERNBRUSH, 0, play_create_unused},
    {META_SETBKCOLOR, 2, [](Canvas& c, uint16_t, Bytes r) { c.set_bk_color(p32(r, 0)); }},
    {META_SETTEXTCOLOR, 2, [](Canvas& c, uint16_t, Bytes r) { c.set_text_color(p32(r, 0)); }},
    {META_SETWINDOWORG, 2, [](Canvas& c, uint16_t, Bytes r) { c.set_window_org(p16(r, 1), p16(r, 0)); }},
    {META_SETWINDOWEXT, 2, [](Canvas& c, uint16_t, Bytes r) { c.set_window_ext(p16(r, 1), p16(r, 0)); }},
    {META_SETVIEWPORTORG, 2, [](Canvas& c, uint16_t, Bytes r) { c.set_viewport_org(p16(r, 1), p16(r, 0)); }},
    {META_SETVIEWPORTEXT, 2, [](Canvas& c, uint16_t, Bytes r) { c.set_viewport_ext(p16(r, 1), p16(r, 0)); }},
    {META_OFFSETWINDOWORG, 2, [](Canvas& c, uint16_t, Bytes r) { c.offset_window_org(p16(r, 1), p16(r, 0)); }},
    {META_OFFSETVIEWPORTORG, 2, [](Canvas& c, uint16_t, Bytes r) { c.offset_viewport_org(p16(r, 1), p16(r, 0)); }},
    {META_LINETO, 2, [](Canvas& c, uint16_t, Bytes r) { c.line_to(p16(r, 1), p16(r, 0)); }},
    {META_MOVETO, 2, [](Canvas& c, uint16_t, Bytes r) { c.move_to(p16(r, 1), p16(r, 0)); }},
    {META_CREATEPENINDIRECT, 5, play_create_pen},
    {META_CREATEFONTINDIRECT, 9, play_create_font},
    {META_CREATEBRUSHINDIRECT, 4, play_create_brush},
    {META_POLYGON, 1, play_points},
    {META_POLYLINE, 1, play_points},
    {META_SCALEWINDOWEXT, 4,
     [](Canvas& c, uint16_t, Bytes r) { c.scale_window_ext(p16(r, 3), p16(r, 2), p16(r, 1), p16(r, 0)); }},
    {META_SCALEVIEWPORTEXT, 4,
     [](Canvas& c, uint16_t, Bytes r) { c.scale_viewport_ext(p16(r, 3), p16(r, 2), p16(r, 1), p16(r, 0)); }},
    {META_EXCLUDECLIPRECT, 4,
     [](Canvas& c, uint16_t, Bytes r) { c.exclude_clip(p16(r, 3), p16(r, 2), p16(r, 1), p16(r, 0)); }},
    {META_INTERSECTCLIPRECT, 4,
     [](Canvas& c, uint16_t, Bytes r) { c.intersect_clip(p16(r, 3), p16(r, 2), p16(r, 1), p16(r, 0)); }},
    {META_ELLIPSE, 4, [](Canvas& c, uint16_t, Bytes r) { c.ellipse(p16(r, 3), p16(r, 2), p16(r, 1), p16(r, 0)); }},
    {META_RECTANGLE, 4, [](Canvas& c, uint16_t, Bytes r) { c.rectangle(p16(r, 3), p16(r, 2), p16(r, 1), p16(r, 0)); }},
    {META_SETPIXEL, 4, [](Canvas& c, uint16_t, Bytes r) { c.set_pixel(p16(r, 3), p16(r, 2), p32(r, 0)); }},
    {META_TEXTOUT, 1, play_text_out},
    {META_POLYPOLYGON, 1, play_poly_polygon},
    {META_ROUNDRECT, 6,
     [](Canvas& c, uint16_t, Bytes r) { c.round_rect(p16(r, 5), p16(r, 4), p16(r, 3), p16(r, 2), p16(r, 1), p16(r, 0)); }},
    {META_PATBLT, 6, [](Canvas& c, uint16_t, Bytes r) { c.pat_blt(p16(r, 5), p16(r, 4), p16(r, 3), p16(r, 2), p32(r, 0)); }},
    {META_CREATEREGION, 0, play_create_unused},
    {META_ARC, 8, play_arc},
    {META_PIE, 8, play_arc},
    {META_CHORD, 8, play_arc},
    {META_DIBBITBLT, 9, play_dib_bit_blt},
    {META_EXTTEXTOUT, 4, play_ext_text_out},
    {META_DIBSTRETCHBLT, 10, play_dib_stretch_blt},
    {META_SETDIBTODEV, 9, play_set_dib_to_dev},
    {META_STRETCHDIB, 11, play_stretch_dib},
};

// These are the creating records whose min_words can exceed a short record's length. The other
// creating records need 0 words, so they are never short.
bool creates_object(uint16_t function) {
  switch (function) {
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_DIBCREATEPATTERNBRUSH:
      return true;
    default:
      return false;
  }
}

const RecordKind* record_kind(uint16_t function) {
  // The sorted copy is built once, at the first lookup; every later call binary-searches it.
  static const auto sorted = [] {
    std::array<RecordKind, std::size(kRecords)> t;
    std::copy(std::begin(kRecords), std::end(kRecords), t.begin());
    std::sort(t.begin(), t.end(), [](const RecordKind& a, const RecordKind& b) { return a.function < b.function; });
    return t;
  }();
  auto it = std::lower_bound(sorted.begin(), sorted.end(), function,
                             [](const RecordKind& k, uint16_t f) { return k.function < f; });
  return it != sorted.end() && it->function == function ? &*it : nullptr;
}

// A record too short for its handler is dropped. A short object-creating record instead stores an
// empty object, so that every later object keeps its slot number.
void play_record(Canvas& c, uint16_t function, Bytes r) {
  const RecordKind* kind = record_kind(function);
  if (!kind) return;  // escapes and records this player does not draw
  if (words(r) >= kind->min_words)
    kind->play(c, function, r);
  else if (creates_object(function))
    create(c, RecordedObject{});
}

// Where the records start, and the placeable header's frame if there is one.
bool locate(Bytes file, size_t& records_at, bool& placeable) {
  // A placeable file puts its 22-byte header first, and the 18-byte standard header follows it.
  placeable = le32(file, 0) == kPlaceableKey;
  const size_t header_at = placeable ? kPlaceableSize : 0;
  if (file.size() < header_at + kHeaderSize) return false;
  const uint16_t type = le16(file, header_at), header_words = le16(file, header_at + 2);
  // The standard header must give type 1 or 2 and a header size of 9 words (18 bytes).
  if ((type != 1 && type != 2) || header_words != 9) return false;
  records_at = header_at + kHeaderSize;
  return true;
}

}  // namespace

// The frame comes from the placeable header when there is one, or else from the first records'
// window settings. Its HIMETRIC size is units times 2540 divided by units per inch. For example,
// 1440 units at 1440 per inch give 2540, one inch in hundredths of a millimetre.
bool read_wmf_frame(Bytes file, MetafileFrame& frame) {
  size_t at;
  bool placeable;
  if (!locate(file, at, placeable)) return false;
  if (placeable) {
    const int16_t l = le16s(file, 6), t = le16s(file, 8), r = le16s(file, 10), b = le16s(file, 12);
    const uint16_t inch = le16(file, 14);
    // An empty box or a zero units-per-inch value (which would divide by zero) refuses the file.
    if (r == l || b == t || inch == 0) return false;
    frame.left = l, frame.top = t, frame.right = r, frame.bottom = b;
    frame.himetric_width = static_cast<LONG>(std::lround(std::abs(r - l) * 2540.0 / inch));
    frame.himetric_height = static_cast<LONG>(std::lround(std::abs(b - t) * 2540.0 / inch));
    return frame.himetric_width > 0 && frame.himetric_height > 0;
  }
  // A plain metafile's frame: its window origin and extent (which a plain
  // metafile sets in its first records), at 96 units per inch.
  bool have_ext = false;
  double ox = 0, oy = 0, ex = 0, ey = 0;
  // Scans no more than 64 records, stopping at the end record, at a size that lies, or at the
  // file's end.
  for (int seen = 0; at + 6 <= file.size() && seen < 64; ++seen) {
    const uint64_t size = uint64_t{le32(file, at)} * 2;
    const uint16_t function = le16(file, at + 4);
    // at + 6 fits within the file here, so the subtraction cannot wrap.
    if (size < 6 || size > file.size() - at || function == META_EOF) break;
    Bytes r = file.subspan(at, static_cast<size_t>(size));
    // A later record replaces an earlier one's values. A record too short for its two words reads
    // 0 through le16's bounds check.
    if (function == META_SETWINDOWORG) ox = p16(r, 1), oy = p16(r, 0);
    if (function == META_SETWINDOWEXT) ex = p16(r, 1), ey = p16(r, 0), have_ext = true;
    at += static_cast<size_t>(size);
  }
  // Negative extents are kept in the frame, and only the HIMETRIC size uses their magnitude. For
  // example, an extent of 96 gives 2540.
  if (!have_ext || ex == 0 || ey == 0) return false;
  frame.left = ox, frame.top = oy, frame.right = ox + ex, frame.bottom = oy + ey;
  frame.himetric_width = static_cast<LONG>(std::lround(std::fabs(ex) * 2540.0 / 96));
  frame.himetric_height = static_cast<LONG>(std::lround(std::fabs(ey) * 2540.0 / 96));
  return frame.himetric_width > 0 && frame.himetric_height > 0;
}

// Plays each record in order through one canvas, which maps the frame onto (x, y, cx, cy).
// Playback ends at the end record, at a record whose size lies, at the file's end, or once the
// work budget runs out.
void play_wmf(Bytes file, const MetafileFrame& frame, HDC dc, double x, double y, double cx, double cy,
              uint64_t work_budget) {
  size_t at;
  bool placeable;
  if (!locate(file, at, placeable)) return;
  const size_t header_at = placeable ? kPlaceableSize : 0;
  MetafileCanvas canvas(dc, MetafileCanvas::Kind::Windows, frame.left, frame.top, frame.right, frame.bottom, x, y,
                        cx, cy, frame.pixels_per_mm_x, frame.pixels_per_mm_y, work_budget);
  // The object table takes its size from the header's object count, the word at byte 10 of the
  // standard header.
  canvas.resize_table(le16(file, header_at + 10));
  while (at + 6 <= file.size()) {
    const uint64_t size = uint64_t{le32(file, at)} * 2;
    const uint16_t function = le16(file, at + 4);
    // A size below the 6-byte prefix, or one past the file's end, ends playback. Such a size
    // cannot be used to find the next record.
    if (size < 6 || size > file.size() - at) return;
    if (function == META_EOF) return;
    play_record(canvas, function, file.subspan(at, static_cast<size_t>(size)));
    // The budget is checked after every record, so a file of many cheap records also stops.
    if (canvas.out_of_work()) return;
    at += static_cast<size_t>(size);
  }
}

}  // namespace picture
