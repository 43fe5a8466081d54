// The text area's machinery behind HFONT and TextOutA: a logical font request
// (LOGFONTA) is resolved to an installed face through fontconfig, realised at
// its size and angle with FreeType, and laid out as a run of glyph images along
// the escapement. Nothing here knows about DCs; the GDI side paints what
// layout_run returns.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace text {

// Where a request lands among the installed fonts.
struct FaceChoice {
  std::string family;      // installed family name ("Liberation Mono")
  std::string file;        // font file and face index inside it
  int index = 0;
  int weight = 400;        // the installed face's weight, 100..900
  bool italic = false;     // the installed face is italic or oblique
  bool fixed_pitch = false;
  bool embolden = false;   // bold asked of a face that has no bold: drawn thicker
  bool slant = false;      // italic asked of a face that has no italic: drawn sheared
  bool by_name = false;    // the face name (or its metric twin) was found; false: pitch/family fallback
};

// Never fails while fontconfig knows any font; family is empty otherwise.
FaceChoice resolve_face(const LOGFONTA& lf);

// The family a face name stands for on this system: itself, or its
// metric-compatible twin ("Arial" -> "Liberation Sans"). Empty when neither is installed.
std::string installed_family_for(const std::string& face_name);

// Pixel metrics of a realised font, as GetTextMetricsA reports them.
struct Metrics {
  int height = 0;  // ascent + descent: the cell
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
  int weight = 400;
  bool fixed_pitch = false;
  int underline_offset = 0;  // below the baseline, pixels
  int underline_thickness = 1;
  int strikeout_offset = 0;  // above the baseline, pixels
  int strikeout_thickness = 1;
};

// One character rendered in one font, image already turned by the font's angle.
struct Glyph {
  int advance = 0;          // pixels along the baseline
  int left = 0, top = 0;    // image's top-left relative to the pen point (device axes, y down)
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width*height, 0 = none, 255 = full
};

struct FaceHandle;

// A logical font realised at its size and angle. Immutable apart from its
// glyph cache, so one Font may back many HFONTs on many threads.
class Font {
 public:
  // Null when no installed font can be opened.
  static std::shared_ptr<const Font> realise(const LOGFONTA& lf);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const LOGFONTA& request() const { return request_; }
  const FaceChoice& face() const { return face_; }
  const Metrics& metrics() const { return metrics_; }
  int escapement() const { return request_.lfEscapement; }  // tenths of a degree

  int advance(unsigned char c) const { return glyph(c).advance; }
  // The run's extent as GetTextExtentPoint32A gives it: advances summed, the cell height.
  SIZE extent(const char* s, int n) const;
  const Glyph& glyph(unsigned char c) const;  // rendered on first use, then cached

 private:
  Font() = default;
  const Glyph& render(unsigned char c) const;

  LOGFONTA request_{};
  FaceChoice face_;
  Metrics metrics_;
  std::shared_ptr<FaceHandle> handle_;
  void* size_ = nullptr;  // FT_Size of this font on the shared face
  double angle_ = 0;      // radians, counter-clockwise
  bool mono_ = false;     // NONANTIALIASED_QUALITY: coverage is 0 or 255
  mutable std::mutex lock_;
  mutable std::array<std::unique_ptr<Glyph>, 256> glyphs_;
  mutable std::array<std::atomic<const Glyph*>, 256> ready_{};
};

// Unicode code point of a Windows-1252 byte (undefined bytes map to themselves).
uint32_t unicode_of_cp1252(unsigned char c);

// A convex four-cornered figure in device coordinates (the background cell, a
// rule), corners in order around it.
struct Quad {
  double x[4];
  double y[4];
};

struct PlacedGlyph {
  const Glyph* glyph;
  int x, y;  // device position of the image's top-left
};

// A run laid out for drawing at the reference point (x, y) with the
// TextOutA alignment flags, in device coordinates.
struct TextRun {
  std::vector<PlacedGlyph> glyphs;
  Quad cell;               // the opaque background
  std::vector<Quad> rules; // underline and strike-out
  POINT next{0, 0};        // where TA_UPDATECP leaves the current position
  int advance = 0;         // the run's length along the baseline
};
TextRun layout_run(const Font& font, const char* s, int n, int x, int y, UINT align);

// The pixels whose centres lie inside the quad, as row segments [x0, x1).
struct RowSpan {
  int y, x0, x1;
};
std::vector<RowSpan> quad_spans(const Quad& q);

}  // namespace text
