// Realising a logical font with FreeType: the pixel size from the cell or
// character height, the horizontal scale from the average character width,
// the angle from the escapement, and the glyph cache that keeps measuring
// cheap after a character's first use.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

#include "libs/font_libraries.h"
#include "text/font_engine.h"

namespace text {

using libs::fonts;

// One opened font file, shared by every Font realised from it. FreeType
// faces are not thread-safe: every use goes through `lock`.
struct FaceHandle {
  FT_Face face = nullptr;
  std::mutex lock;
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Height used when a request leaves it to us (lfHeight 0): a 16-pixel cell.
constexpr int kDefaultCellHeight = 16;
// Sizes beyond this are realised at this size: a glyph image of a larger
// font would take hundreds of megabytes, and no page shows more.
constexpr int kLargestSize = 2048;

std::mutex& library_lock() {
  static std::mutex m;
  return m;
}

// Process-lifetime library and faces: fonts may be in use until exit.
FT_Library library() {  // under library_lock
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (!libs::font_libraries()) return l;
    if (fonts().FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return lib;
}

std::shared_ptr<FaceHandle> open_face(const std::string& file, int index) {
  static auto* faces = new std::map<std::pair<std::string, int>, std::shared_ptr<FaceHandle>>;
  std::lock_guard<std::mutex> g(library_lock());
  auto key = std::make_pair(file, index);
  if (auto it = faces->find(key); it != faces->end()) return it->second;
  FT_Library lib = library();
  if (!lib || file.empty()) return nullptr;
  auto h = std::make_shared<FaceHandle>();
  if (fonts().FT_New_Face(lib, file.c_str(), index, &h->face) != 0 || !FT_IS_SCALABLE(h->face)) {
    if (h->face) fonts().FT_Done_Face(h->face);
    return nullptr;
  }
  faces->emplace(key, h);
  return h;
}

// The vertical extent GDI uses for the cell: the OS/2 table's Windows ascent
// and descent, or the horizontal header where a font has no OS/2 values.
struct DesignMetrics {
  double ascent, descent, ave_width, line_gap;
  double underline_pos, underline_thick, strike_pos, strike_thick;
};

DesignMetrics design_metrics(FT_Face f) {
  DesignMetrics d{};
  auto* os2 = static_cast<TT_OS2*>(fonts().FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(fonts().FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    d.ascent = os2->usWinAscent;
    d.descent = os2->usWinDescent;
  } else {
    d.ascent = f->ascender;
    d.descent = -f->descender;
  }
  if (d.ascent + d.descent <= 0) {
    d.ascent = f->units_per_EM * 0.8;
    d.descent = f->units_per_EM * 0.2;
  }
  d.ave_width = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth
                                                                        : f->max_advance_width / 2.0;
  // A fixed-pitch face is scaled by the advance its glyphs really have: its
  // OS/2 average may count wider glyphs too (645 for an advance of 600 in
  // one common monospace face), which would draw narrower cells than asked.
  if (FT_IS_FIXED_WIDTH(f) && fonts().FT_Load_Char(f, '0', FT_LOAD_NO_SCALE) == 0 && f->glyph->advance.x > 0)
    d.ave_width = static_cast<double>(f->glyph->advance.x);
  if (hhea) {
    double hhea_extent = hhea->Ascender - hhea->Descender;
    d.line_gap = std::max(0.0, hhea->Line_Gap - ((d.ascent + d.descent) - hhea_extent));
  }
  d.underline_pos = -f->underline_position;  // FreeType: negative below the baseline
  d.underline_thick = f->underline_thickness > 0 ? f->underline_thickness : f->units_per_EM / 20.0;
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    d.strike_pos = os2->yStrikeoutPosition;
    d.strike_thick = os2->yStrikeoutSize;
  } else {
    d.strike_pos = f->units_per_EM * 0.25;
    d.strike_thick = d.underline_thick;
  }
  return d;
}

int round_px(double v) { return static_cast<int>(std::lround(v)); }

std::string request_key(const LOGFONTA& lf) {
  LOGFONTA k = lf;
  // The face name compares up to its terminator only.
  size_t n = strnlen(lf.lfFaceName, LF_FACESIZE);
  std::memset(k.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(k.lfFaceName, lf.lfFaceName, n);
  return std::string(reinterpret_cast<const char*>(&k), sizeof k);
}

}  // namespace

std::shared_ptr<const Font> Font::realise(const LOGFONTA& lf) {
  // Requests repeat (a program sets the same style again and again): realised
  // fonts are kept, the most recent few dozen.
  static std::mutex cache_lock;
  static auto* cache = new std::map<std::string, std::shared_ptr<const Font>>;
  static auto* order = new std::deque<std::string>;
  std::string key = request_key(lf);
  {
    std::lock_guard<std::mutex> g(cache_lock);
    if (auto it = cache->find(key); it != cache->end()) return it->second;
  }

  FaceChoice choice = resolve_face(lf);
  std::shared_ptr<FaceHandle> handle = open_face(choice.file, choice.index);
  if (!handle) return nullptr;

  std::shared_ptr<Font> font(new Font);
  font->request_ = lf;
  font->face_ = choice;
  font->handle_ = handle;
  font->angle_ = lf.lfEscapement / 10.0 * kPi / 180.0;
  font->mono_ = lf.lfQuality == NONANTIALIASED_QUALITY;

  {
    std::lock_guard<std::mutex> g(handle->lock);
    FT_Face f = handle->face;
    FT_Size size = nullptr;
    if (fonts().FT_New_Size(f, &size) != 0) return nullptr;
    font->size_ = size;
    fonts().FT_Activate_Size(size);
    DesignMetrics d = design_metrics(f);
    double upem = f->units_per_EM;
    // LONG requests may be anything: negatives of width count as their size,
    // and every size is kept to what can be drawn.
    const double requested_height = std::min<double>(std::fabs(static_cast<double>(lf.lfHeight)), kLargestSize);
    const double requested_width = std::min<double>(std::fabs(static_cast<double>(lf.lfWidth)), kLargestSize);
    double cell = lf.lfHeight > 0 ? requested_height : lf.lfHeight == 0 ? kDefaultCellHeight : 0;
    double em = cell > 0 ? cell * upem / (d.ascent + d.descent) : requested_height;
    double x_em = requested_width > 0 ? requested_width * upem / d.ave_width : em;
    double y_scale = em / upem, x_scale = x_em / upem;
    if (fonts().FT_Set_Char_Size(f, static_cast<FT_F26Dot6>(std::lround(x_em * 64)),
                                 static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
      return nullptr;

    Metrics& m = font->metrics_;
    m.ascent = round_px(d.ascent * y_scale);
    m.descent = cell > 0 ? static_cast<int>(cell) - m.ascent : round_px(d.descent * y_scale);
    m.height = m.ascent + m.descent;
    m.internal_leading = std::max(0, m.height - round_px(em));
    m.external_leading = round_px(d.line_gap * y_scale);
    m.ave_char_width = requested_width > 0 ? static_cast<int>(requested_width) : round_px(d.ave_width * x_scale);
    m.max_char_width = round_px(f->max_advance_width * x_scale);
    m.weight = choice.embolden ? FW_BOLD : choice.weight;
    m.fixed_pitch = choice.fixed_pitch || FT_IS_FIXED_WIDTH(f);
    m.underline_offset = std::max(1, round_px(d.underline_pos * y_scale));
    m.underline_thickness = std::max(1, round_px(d.underline_thick * y_scale));
    m.strikeout_offset = round_px(d.strike_pos * y_scale);
    m.strikeout_thickness = std::max(1, round_px(d.strike_thick * y_scale));
  }

  std::lock_guard<std::mutex> g(cache_lock);
  if (auto it = cache->find(key); it != cache->end()) return it->second;
  if (order->size() >= 64) {
    cache->erase(order->front());
    order->pop_front();
  }
  cache->emplace(key, font);
  order->push_back(key);
  return font;
}

Font::~Font() {
  if (size_ && handle_) {
    std::lock_guard<std::mutex> g(handle_->lock);
    fonts().FT_Done_Size(static_cast<FT_Size>(size_));
  }
}

const Glyph& Font::glyph(unsigned char c) const {
  if (const Glyph* g = ready_[c].load(std::memory_order_acquire)) return *g;
  return render(c);
}

SIZE Font::extent(const char* s, int n) const {
  SIZE out{0, metrics_.height};
  for (int i = 0; i < n; ++i) out.cx += glyph(static_cast<unsigned char>(s[i])).advance;
  return out;
}

const Glyph& Font::render(unsigned char c) const {
  std::lock_guard<std::mutex> mine(lock_);
  if (const Glyph* done = ready_[c].load(std::memory_order_acquire)) return *done;
  auto g = std::make_unique<Glyph>();
  {
    std::lock_guard<std::mutex> face_guard(handle_->lock);
    FT_Face f = handle_->face;
    fonts().FT_Activate_Size(static_cast<FT_Size>(size_));
    FT_UInt index = fonts().FT_Get_Char_Index(f, unicode_of_cp1252(c));
    const FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | (mono_ ? FT_LOAD_TARGET_MONO : 0);

    // The advance is measured upright, so that a turned run is as long as a level one.
    fonts().FT_Set_Transform(f, nullptr, nullptr);
    if (fonts().FT_Load_Glyph(f, index, flags) == 0) {
      if (face_.embolden) fonts().FT_GlyphSlot_Embolden(f->glyph);
      g->advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
    }
    bool turned = angle_ != 0 || face_.slant;
    if (turned) {
      double ca = std::cos(angle_), sa = std::sin(angle_);
      double shear = face_.slant ? 0.2 : 0.0;  // about 11 degrees, as synthesised obliques lean
      // rotation * shear, in FreeType's y-up coordinates
      FT_Matrix mtx;
      mtx.xx = static_cast<FT_Fixed>(std::lround(ca * 65536));
      mtx.xy = static_cast<FT_Fixed>(std::lround((ca * shear - sa) * 65536));
      mtx.yx = static_cast<FT_Fixed>(std::lround(sa * 65536));
      mtx.yy = static_cast<FT_Fixed>(std::lround((sa * shear + ca) * 65536));
      fonts().FT_Set_Transform(f, &mtx, nullptr);
      if (fonts().FT_Load_Glyph(f, index, flags) == 0 && face_.embolden) fonts().FT_GlyphSlot_Embolden(f->glyph);
      fonts().FT_Set_Transform(f, nullptr, nullptr);
    }
    FT_GlyphSlot slot = f->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE &&
        fonts().FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& b = slot->bitmap;
      g->left = slot->bitmap_left;
      g->top = -slot->bitmap_top;
      g->width = static_cast<int>(b.width);
      g->height = static_cast<int>(b.rows);
      g->coverage.assign(static_cast<size_t>(g->width) * g->height, 0);
      for (int y = 0; y < g->height; ++y) {
        const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
        uint8_t* out = &g->coverage[static_cast<size_t>(y) * g->width];
        for (int x = 0; x < g->width; ++x)
          out[x] = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
      }
    }
  }
  const Glyph* p = g.get();
  glyphs_[c] = std::move(g);
  ready_[c].store(p, std::memory_order_release);
  return *p;
}

}  // namespace text
