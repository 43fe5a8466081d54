// GDI's object model: the handle table and the objects behind HDC, HBITMAP,
// HPEN, HBRUSH, HRGN, HPALETTE and HFONT. Shared by the files of gdi/ (and by
// the text area, which hangs its font data on FontObject).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

struct GdiDevice;  // gdi_backend.h

namespace gdi {

enum class Kind { Dc, Bitmap, Pen, Brush, Region, Palette, Font };

struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  virtual ~GdiObject() = default;
  Kind kind;
  bool stock = false;
  // The number of DCs holding it, and whether DeleteObject waits for the last
  // of them to let go, in one word: a DC letting go on one thread and
  // DeleteObject on another then agree on which of them frees it.
  static constexpr uint32_t kDeletePending = 1u << 31;
  std::atomic<uint32_t> selection_state{0};
  int selections() const { return static_cast<int>(selection_state.load() & ~kDeletePending); }
  bool deletion_pending() const { return (selection_state.load() & kDeletePending) != 0; }
  uint32_t handle_value = 0;
};

struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(Kind::Bitmap) {}
  int width = 0;
  int height = 0;
  int stride = 0;          // bytes per row, even as GDI's bmWidthBytes
  int bits_per_pixel = 1;  // 1 or 32
  uint8_t* bits = nullptr;
  // The pixels the bitmap owns (null when drawing onto caller memory). From
  // calloc: a page-sized block comes as zero pages the system maps when first
  // touched, so a new window's pages cost nothing until drawn on.
  struct FreePixels {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, FreePixels> own;
  size_t own_size = 0;
  uint8_t* row(int y) const { return bits + static_cast<ptrdiff_t>(y) * stride; }

  // Set while nothing has written here since the system handed out the
  // zero pages: every pixel is still 0 (black), and most of them not yet in
  // memory. A black copy onto such a bitmap changes nothing and is skipped,
  // so a new window's pages and back buffer are not written black once more
  // (nor faulted in) before anything is drawn. Every writer clears it:
  // make_target for all drawing through a DC, and the calls that store into
  // `bits` themselves (SetPixel, SetBitmapBits, the DIB calls). Bitmaps over
  // one window's back buffer share the window's flag.
  std::shared_ptr<std::atomic<bool>> zero;
  bool still_zero() const { return zero && zero->load(std::memory_order_relaxed); }
  void mark_written() const {
    if (still_zero()) zero->store(false, std::memory_order_relaxed);
  }
};

enum class Cap { Round, Square, Flat };
enum class Join { Round, Bevel, Miter };

struct PenObject : GdiObject {
  PenObject() : GdiObject(Kind::Pen) {}
  bool null_pen = false;
  bool geometric = false;
  int width = 1;
  COLORREF color = 0;
  Cap cap = Cap::Round;
  Join join = Join::Round;
  DWORD style = PS_SOLID;
  std::vector<double> dashes;  // alternating dash, gap; empty = solid
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // BS_PATTERN: a copy of the bitmap, so the caller may delete it.
  int pattern_width = 0;
  int pattern_height = 0;
  int pattern_bpp = 1;
  std::vector<uint32_t> pattern;  // 1 bpp: 0/1 per pixel; 32 bpp: pixel values
};

struct RegionObject : GdiObject {
  RegionObject() : GdiObject(Kind::Region) {}
  std::vector<RECT> rects;  // disjoint, non-empty
};

struct PaletteObject : GdiObject {
  PaletteObject() : GdiObject(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(Kind::Font) {}
  int stock_index = -1;
  LOGFONTA logfont{};  // the request, as GetObjectA answers it
  std::shared_ptr<void> data;  // owned by the text area
};

struct DcObject : GdiObject {
  DcObject() : GdiObject(Kind::Dc) {}
  bool memory = true;  // false: the screen DC (no pixels of its own)
  bool on_device = false;  // `device` is set; beside `memory`, where the pixel calls look anyway
  HWND window = nullptr;
  BitmapObject* bitmap = nullptr;
  PenObject* pen = nullptr;
  BrushObject* brush = nullptr;
  FontObject* font = nullptr;
  PaletteObject* palette = nullptr;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int poly_fill_mode = ALTERNATE;
  int stretch_mode = BLACKONWHITE;
  POINT position{0, 0};
  UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  POINT viewport_org{0, 0};
  bool has_clip = false;
  std::vector<RECT> clip;  // device coordinates; valid when has_clip
  std::shared_ptr<GdiDevice> device;  // set for a device DC (a printer)
};

// Handle table. Lookups are lock-free; creation and deletion take a lock.
// A handle is its slot's index and the slot's generation; the slots come in
// chunks made as the table grows and never given back.
namespace handle_table {
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunks = 256;
constexpr uint32_t kGenerationBits = 11;
struct Slot {
  std::atomic<GdiObject*> object{nullptr};
  uint32_t generation = 0;
};
extern constinit std::atomic<Slot*> chunks[kChunks];
inline Slot* slot(uint32_t index) {
  Slot* chunk = chunks[index >> kChunkBits].load(std::memory_order_acquire);
  return chunk ? &chunk[index & ((1u << kChunkBits) - 1)] : nullptr;
}
}  // namespace handle_table

uint32_t register_object(GdiObject* object);  // takes ownership
void destroy_object(GdiObject* object);  // frees the slot and the object
// Inline: every GDI call starts with one, and a call as small as SetPixelV
// feels a function call.
inline GdiObject* lookup(const void* handle) {
  uintptr_t v = reinterpret_cast<uintptr_t>(handle);
  if (v == 0 || v > UINT32_MAX) return nullptr;
  uint32_t index = static_cast<uint32_t>(v) >> handle_table::kGenerationBits;
  if (index == 0 || index >= (1u << handle_table::kChunkBits) * handle_table::kChunks) return nullptr;
  handle_table::Slot* s = handle_table::slot(index);
  if (!s) return nullptr;
  GdiObject* o = s->object.load(std::memory_order_acquire);
  return o && o->handle_value == v ? o : nullptr;
}
template <class T>
T* lookup_as(const void* handle, Kind kind) {
  GdiObject* o = lookup(handle);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline void* handle_of(const GdiObject* o) { return reinterpret_cast<void*>(static_cast<uintptr_t>(o->handle_value)); }

inline DcObject* dc_from(HDC hdc) {
  DcObject* dc = lookup_as<DcObject>(hdc, Kind::Dc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}
BitmapObject* default_bitmap();             // the 1x1 monochrome bitmap of a fresh memory DC
// A DC takes hold of an object: false when it is being deleted, or when
// `exclusive` (a bitmap, which lives in one DC at a time) and another DC holds it.
bool acquire_selection(GdiObject* object, bool exclusive);
void release_selection(GdiObject* object);  // a DC lets go of it; the last one frees a deleted object
DcObject* new_dc(bool memory);

// COLORREF <-> pixel values
inline uint32_t pixel_from_colorref(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF colorref_from_pixel(uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }
// Monochrome surfaces: a colour is white (1) when it is the brighter half.
inline uint32_t mono_from_colorref(COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) >= 384 ? 1u : 0u; }

}  // namespace gdi
