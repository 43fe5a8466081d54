// The handle table, object creation and deletion, selection, stock objects,
// bitmaps and the queries on them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "gdi/gdi_backend.h"
#include "gdi/gdi_objects.h"

namespace gdi {

// Keeps every GDI object behind a numbered handle and decides when it is freed. register_object
// puts an object into a slot of lazily made chunks under the table's lock and builds the handle
// from the slot index and an 11-bit generation, so the lock-free lookup can refuse a handle whose
// slot has since been reused. Selection into DCs is counted in each object's selection_state:
// DeleteObject marks an object pending, and release_selection frees it when the last DC lets go,
// while stock objects are never freed. The stock set is built on the first call to stock(), and
// new_dc starts every DC holding stock objects; bitmap creation and the pixel queries sit on top
// of this.
constinit std::atomic<handle_table::Slot*> handle_table::chunks[handle_table::kChunks] = {};

namespace {

constexpr uint32_t kChunkBits = handle_table::kChunkBits;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kChunks = handle_table::kChunks;
constexpr uint32_t kGenerationBits = handle_table::kGenerationBits;
// The generation wraps after 2048 uses of one slot, so a handle that old may match again.
constexpr uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
using handle_table::Slot;

// The slots live in handle_table::chunks, read without the lock.
struct HandleTable {
  std::mutex lock;
  // Slot indices handed back by destroy_object; they are reused last-in first-out before next_slot
  // grows.
  std::vector<uint32_t> free_slots;
  uint32_t next_slot = 1;  // slot 0 is never used, so no handle is 0

  Slot* slot(uint32_t index) { return handle_table::slot(index); }
};

HandleTable& table() {
  static HandleTable* t = new HandleTable;  // never destroyed: handles may outlive statics
  return *t;
}

}  // namespace

// When every slot is in use this deletes the object and returns 0, so a caller that gets 0 must
// not touch the pointer again.
uint32_t register_object(GdiObject* object) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  uint32_t index;
  if (!t.free_slots.empty()) {
    index = t.free_slots.back();
    t.free_slots.pop_back();
  } else {
    // The table holds 4096 * 256 = 1,048,576 indices, of which slot 0 is never handed out.
    if (t.next_slot >= kChunkSize * kChunks) {
      delete object;
      return 0;
    }
    index = t.next_slot++;
    uint32_t c = index >> kChunkBits;
    // A chunk is made when its first index is used. The relaxed load is enough under the lock, and
    // the release store pairs with the acquire load in handle_table::slot.
    if (!handle_table::chunks[c].load(std::memory_order_relaxed))
      handle_table::chunks[c].store(new Slot[kChunkSize], std::memory_order_release);
  }
  Slot* s = t.slot(index);
  // Example: slot 7 at generation 3 moves to 4, and the handle is (7 << 11) | 4 = 14340.
  s->generation = (s->generation + 1) & kGenerationMask;
  object->handle_value = (index << kGenerationBits) | s->generation;
  // Stored after handle_value is set, so a lookup that sees the object also sees the value it
  // compares against.
  s->object.store(object, std::memory_order_release);
  return object->handle_value;
}

void destroy_object(GdiObject* object) {
  HandleTable& t = table();
  {
    std::lock_guard<std::mutex> hold(t.lock);
    uint32_t index = object->handle_value >> kGenerationBits;
    // The slot is emptied before the delete, so new lookups fail. The generation stays and is
    // bumped when the slot is reused.
    t.slot(index)->object.store(nullptr, std::memory_order_release);
    t.free_slots.push_back(index);
  }
  delete object;
}

// On failure compare_exchange_weak reloads state, so the checks run again on the fresh value.
// exclusive needs the word to be exactly 0: no holder and no pending delete.
bool acquire_selection(GdiObject* object, bool exclusive) {
  uint32_t state = object->selection_state.load();
  do {
    if ((state & GdiObject::kDeletePending) || (exclusive && state != 0)) return false;
  } while (!object->selection_state.compare_exchange_weak(state, state + 1));
  return true;
}

void release_selection(GdiObject* object) {
  if (!object) return;
  // fetch_sub returns the count before the decrement. The pending mark with a count of 1 means
  // this was the last DC holding an object DeleteObject was asked to delete.
  uint32_t before = object->selection_state.fetch_sub(1);
  if (before == (GdiObject::kDeletePending | 1) && !object->stock) destroy_object(object);
}

namespace {

template <class T>
T* make_stock(T* o) {
  // Marked stock before registering; register_object's result is not checked here.
  o->stock = true;
  register_object(o);
  return o;
}

PenObject* stock_pen(COLORREF c, bool null_pen) {
  auto* p = new PenObject;
  p->color = c;
  p->null_pen = null_pen;
  p->style = null_pen ? PS_NULL : PS_SOLID;
  return make_stock(p);
}

BrushObject* stock_brush(COLORREF c, UINT style) {
  auto* b = new BrushObject;
  b->color = c;
  b->style = style;
  return make_stock(b);
}

struct StockObjects {
  // Indexed by the GetStockObject constants up to DC_PEN; entries that are never filled stay null.
  GdiObject* items[DC_PEN + 1] = {};
  BitmapObject* bitmap = nullptr;
  StockObjects() {
    items[WHITE_BRUSH] = stock_brush(RGB(255, 255, 255), BS_SOLID);
    items[LTGRAY_BRUSH] = stock_brush(RGB(192, 192, 192), BS_SOLID);
    items[GRAY_BRUSH] = stock_brush(RGB(128, 128, 128), BS_SOLID);
    items[DKGRAY_BRUSH] = stock_brush(RGB(64, 64, 64), BS_SOLID);
    items[BLACK_BRUSH] = stock_brush(RGB(0, 0, 0), BS_SOLID);
    items[NULL_BRUSH] = stock_brush(0, BS_NULL);
    items[WHITE_PEN] = stock_pen(RGB(255, 255, 255), false);
    items[BLACK_PEN] = stock_pen(RGB(0, 0, 0), false);
    items[NULL_PEN] = stock_pen(0, true);
    // Stock fonts: the classic faces at fixed sizes; the text area maps them
    // to installed fonts like any request. SYSTEM_FONT is a new DC's font.
    struct StockFont {
      int index, height, weight, pitch_and_family, charset;
      const char* face;
    };
    static const StockFont fonts[] = {
        {SYSTEM_FONT, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "System"},
        {DEVICE_DEFAULT_FONT, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "System"},
        {SYSTEM_FIXED_FONT, 15, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Fixedsys"},
        {OEM_FIXED_FONT, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, OEM_CHARSET, "Terminal"},
        {ANSI_FIXED_FONT, 13, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Courier"},
        {ANSI_VAR_FONT, 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "MS Sans Serif"},
        {DEFAULT_GUI_FONT, -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, DEFAULT_CHARSET, "MS Shell Dlg"},
    };
    for (const StockFont& f : fonts) {
      auto* font = new FontObject;
      font->stock_index = f.index;
      font->logfont.lfHeight = f.height;
      font->logfont.lfWeight = f.weight;
      font->logfont.lfCharSet = static_cast<BYTE>(f.charset);
      font->logfont.lfPitchAndFamily = static_cast<BYTE>(f.pitch_and_family);
      // The copy stops at LF_FACESIZE - 1 bytes, and logfont was value-initialised, so the face
      // name always ends in a zero byte.
      std::strncpy(font->logfont.lfFaceName, f.face, LF_FACESIZE - 1);
      items[f.index] = make_stock(font);
    }
    auto* pal = new PaletteObject;
    // The twenty static colours of a palette device.
    static const BYTE colours[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                        {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                        {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (auto& c : colours) pal->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    items[DEFAULT_PALETTE] = make_stock(pal);
    // Stride 2 because rows are rounded to 16-bit words. No zero flag is attached, so still_zero()
    // is false for this bitmap.
    bitmap = new BitmapObject;
    bitmap->width = bitmap->height = 1;
    bitmap->stride = 2;
    bitmap->own.reset(static_cast<uint8_t*>(calloc(2, 1)));
    bitmap->own_size = 2;
    bitmap->bits = bitmap->own.get();
    // Registered but left out of items; it is reached only through default_bitmap.
    make_stock(bitmap);
  }
};

StockObjects& stock() {
  // Built on the first call, with the thread-safe initialisation of a function-local static.
  static StockObjects* s = new StockObjects;
  return *s;
}

// Rounds a row's bits up to whole 16-bit words: 10 pixels at 1 bpp give (10 + 15) / 16 = 1 word, 2
// bytes; 3 pixels at 32 bpp give 111 / 16 = 6 words, 12 bytes.
int64_t row_bytes(int64_t width, int64_t bpp) { return ((width * bpp + 15) / 16) * 2; }

BitmapObject* new_bitmap(int width, int height, int bpp) {
  auto b = std::make_unique<BitmapObject>();
  b->width = width;
  b->height = height;
  b->bits_per_pixel = bpp;
  b->stride = static_cast<int>(row_bytes(width, bpp));
  b->own_size = static_cast<size_t>(b->stride) * height;
  // At least one byte is asked for, so calloc is never called with 0. A failure throws bad_alloc,
  // which CreateBitmap catches.
  b->own.reset(static_cast<uint8_t*>(calloc(std::max<size_t>(b->own_size, 1), 1)));
  if (!b->own) throw std::bad_alloc();
  b->bits = b->own.get();
  // calloc memory is zero, so each new bitmap starts with its own flag set.
  b->zero = std::make_shared<std::atomic<bool>>(true);
  return b.release();
}

}  // namespace

BitmapObject* default_bitmap() { return stock().bitmap; }

DcObject* new_dc(bool memory) {
  StockObjects& s = stock();
  auto* dc = new DcObject;
  dc->memory = memory;
  // A screen DC holds no bitmap.
  dc->bitmap = memory ? s.bitmap : nullptr;
  dc->pen = static_cast<PenObject*>(s.items[BLACK_PEN]);
  dc->brush = static_cast<BrushObject*>(s.items[WHITE_BRUSH]);
  dc->font = static_cast<FontObject*>(s.items[SYSTEM_FONT]);
  dc->palette = static_cast<PaletteObject*>(s.items[DEFAULT_PALETTE]);
  // Counted directly, not through acquire_selection: stock objects never carry the pending mark,
  // and the stock bitmap may sit in many DCs at once.
  for (GdiObject* o :
       {static_cast<GdiObject*>(dc->bitmap), static_cast<GdiObject*>(dc->pen), static_cast<GdiObject*>(dc->brush),
        static_cast<GdiObject*>(dc->font), static_cast<GdiObject*>(dc->palette)})
    if (o) o->selection_state++;  // stock objects: never deleted
  // On failure register_object has already deleted the DC.
  if (!register_object(dc)) return nullptr;
  return dc;
}

}  // namespace gdi

using namespace gdi;

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // A null hdc is accepted; a bad non-null one fails, with dc_from setting ERROR_INVALID_HANDLE.
  // Either way the new DC starts with the 1x1 monochrome bitmap.
  if (hdc && !dc_from(hdc)) return nullptr;
  DcObject* dc = new_dc(true);
  return dc ? static_cast<HDC>(handle_of(dc)) : nullptr;
}

BOOL WINAPI DeleteDC(HDC hdc) {
  DcObject* dc = dc_from(hdc);
  if (!dc) return FALSE;
  // Any of these releases may free an object that DeleteObject marked pending.
  release_selection(dc->bitmap);
  release_selection(dc->pen);
  release_selection(dc->brush);
  release_selection(dc->font);
  release_selection(dc->palette);
  destroy_object(dc);
  return TRUE;
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bpp, CONST VOID* bits) {
  if (width < 0 || height < 0 || planes != 1 || (bpp != 1 && bpp != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A zero size hands back the shared stock bitmap, which DeleteObject leaves alone.
  if (width == 0 || height == 0) return static_cast<HBITMAP>(handle_of(default_bitmap()));
  // Up to 1 GiB of pixels; beyond that, or when memory runs out, no bitmap.
  BitmapObject* b = nullptr;
  int64_t row = row_bytes(width, bpp), limit = int64_t{1} << 30;
  // Comparing height with limit / row avoids overflowing row * height. Example: 16384 pixels at 32
  // bpp give a 65536-byte row, so at most 16384 rows.
  if (row <= limit && height <= limit / row) {
    try {
      b = new_bitmap(width, height, static_cast<int>(bpp));
    } catch (const std::bad_alloc&) {
      b = nullptr;
    }
  }
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bits) {
    // Copies own_size bytes, so the caller's buffer must hold stride * height bytes in this file's
    // word-rounded rows.
    std::memcpy(b->bits, bits, b->own_size);
    b->mark_written();
  }
  return static_cast<HBITMAP>(reinterpret_cast<void*>(static_cast<uintptr_t>(register_object(b))));
}

// Compatible with what the DC holds: a screen DC gives 32 bits per pixel, a
// memory DC the format of its selected bitmap (1x1 monochrome when fresh).
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  DcObject* dc = dc_from(hdc);
  if (!dc || cx < 0 || cy < 0) return nullptr;
  if (cx == 0 || cy == 0) return static_cast<HBITMAP>(handle_of(default_bitmap()));
  // A memory DC always holds a bitmap, starting with the stock one, so dc->bitmap is not null
  // here.
  int bpp = dc->memory ? dc->bitmap->bits_per_pixel : 32;
  return CreateBitmap(cx, cy, 1, static_cast<UINT>(bpp), nullptr);
}

namespace {
// Puts o into a DC's slot and hands back the previous object's handle. Letting
// go of the old one may free an object DeleteObject was asked to delete; its
// handle is still what the caller gets back, though it names nothing any more.
template <class T>
HGDIOBJ swap_in(T*& slot, GdiObject* o, bool exclusive = false) {
  // The previous handle is taken before the swap, so it can still be returned if releasing the old
  // object frees it.
  GdiObject* old = slot;
  HGDIOBJ previous = handle_of(old);
  // On refusal the DC keeps its old object and the caller gets null.
  if (!acquire_selection(o, exclusive)) return nullptr;
  slot = static_cast<T*>(o);
  release_selection(old);
  return previous;
}
}  // namespace

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DcObject* dc = dc_from(hdc);
  GdiObject* o = lookup(h);
  if (!dc || !o) return nullptr;
  switch (o->kind) {
    case Kind::Bitmap:
      if (!dc->memory) return nullptr;
      // A bitmap lives in one DC at a time.
      return swap_in(dc->bitmap, o, o != dc->bitmap && !o->stock);
    case Kind::Pen:
      return swap_in(dc->pen, o);
    case Kind::Brush:
      return swap_in(dc->brush, o);
    case Kind::Font:
      return swap_in(dc->font, o);
    case Kind::Region:
      // The DC does not hold the region; SelectClipRgn's result is returned as if it were a
      // handle.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    // Palettes and DCs land here, so SelectObject never selects a palette.
    default:
      return nullptr;
  }
}

// Stock objects survive; an object still selected in a DC is freed when the
// last DC lets go of it. A selected bitmap is refused, as on Windows.
BOOL WINAPI DeleteObject(HGDIOBJ h) {
  GdiObject* o = lookup(h);
  if (!o || o->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  uint32_t state = o->selection_state.load();
  for (;;) {
    if (state & GdiObject::kDeletePending) return TRUE;  // already waiting for its last DC
    bool selected = state != 0;
    // A selected bitmap is refused before any mark is set, so it stays fully usable.
    if (selected && o->kind == Kind::Bitmap) return FALSE;
    // Marked in the same step that reads the count, so a DC letting go at
    // this moment either sees the mark (and frees it) or left before (and
    // this call frees it).
    if (o->selection_state.compare_exchange_weak(state, state | GdiObject::kDeletePending)) break;
  }
  // state holds the word from before the mark; 0 means no DC held the object, so it is freed now.
  if (state == 0) destroy_object(o);
  return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < 0 || i > DC_PEN) return nullptr;
  GdiObject* o = stock().items[i];
  return o ? handle_of(o) : nullptr;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  GdiObject* o = lookup(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Dc:
      return static_cast<DcObject*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap:
      return OBJ_BITMAP;
    case Kind::Pen:
      return static_cast<PenObject*>(o)->geometric ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush:
      return OBJ_BRUSH;
    case Kind::Region:
      return OBJ_REGION;
    case Kind::Palette:
      return OBJ_PAL;
    case Kind::Font:
      return OBJ_FONT;
  }
  return 0;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  GdiObject* o = lookup(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Bitmap: {
      auto* b = static_cast<BitmapObject*>(o);
      // A null buffer asks for the size; a buffer too small gets 0 and nothing is written.
      if (!pv) return sizeof(BITMAP);
      if (c < static_cast<int>(sizeof(BITMAP))) return 0;
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmWidthBytes = b->stride;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bits_per_pixel);
      bm.bmBits = nullptr;  // device-dependent bitmaps do not expose their bits
      std::memcpy(pv, &bm, sizeof bm);
      return sizeof(BITMAP);
    }
    case Kind::Brush: {
      auto* b = static_cast<BrushObject*>(o);
      if (!pv) return sizeof(LOGBRUSH);
      if (c < static_cast<int>(sizeof(LOGBRUSH))) return 0;
      LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
      std::memcpy(pv, &lb, sizeof lb);
      return sizeof(LOGBRUSH);
    }
    case Kind::Pen: {
      auto* p = static_cast<PenObject*>(o);
      if (!pv) return sizeof(LOGPEN);
      if (c < static_cast<int>(sizeof(LOGPEN))) return 0;
      // Only the PS_STYLE_MASK bits of the style are reported, and the width goes in the x member.
      LOGPEN lp{p->style & PS_STYLE_MASK, POINT{p->width, 0}, p->color};
      std::memcpy(pv, &lp, sizeof lp);
      return sizeof(LOGPEN);
    }
    case Kind::Font: {
      auto* f = static_cast<FontObject*>(o);
      if (!pv) return sizeof(LOGFONTA);
      if (c < static_cast<int>(sizeof(LOGFONTA))) return 0;
      std::memcpy(pv, &f->logfont, sizeof(LOGFONTA));
      return sizeof(LOGFONTA);
    }
    case Kind::Palette: {
      auto* p = static_cast<PaletteObject*>(o);
      // A palette reports only its entry count, as one WORD.
      if (!pv) return sizeof(WORD);
      if (c < static_cast<int>(sizeof(WORD))) return 0;
      WORD n = static_cast<WORD>(p->entries.size());
      std::memcpy(pv, &n, sizeof n);
      return sizeof(WORD);
    }
    default:
      return 0;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  DcObject* dc = dc_from(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return handle_of(dc->pen);
    case OBJ_BRUSH:
      return handle_of(dc->brush);
    case OBJ_FONT:
      return handle_of(dc->font);
    case OBJ_PAL:
      return handle_of(dc->palette);
    case OBJ_BITMAP:
      // The screen DC has no bitmap, so it gets null.
      return dc->bitmap ? handle_of(dc->bitmap) : nullptr;
    default:
      return nullptr;
  }
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID bits) {
  auto* b = lookup_as<BitmapObject>(hbit, Kind::Bitmap);
  if (!b || cb < 0) return 0;
  LONG total = b->stride * b->height;
  if (!bits) return total;
  // At most cb bytes are copied, starting with the top row.
  LONG n = std::min(cb, total);
  std::memcpy(bits, b->bits, n);
  return n;
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, CONST VOID* bits) {
  auto* b = lookup_as<BitmapObject>(hbm, Kind::Bitmap);
  // The stock bitmap is refused, so its two bytes stay zero.
  if (!b || !bits || b->stock) return 0;
  LONG total = b->stride * b->height;
  LONG n = static_cast<LONG>(std::min<DWORD>(cb, static_cast<DWORD>(total)));
  // The zero flag is cleared before the bytes land, so no reader sees the flag still set over
  // written pixels.
  b->mark_written();
  std::memcpy(b->bits, bits, n);
  return n;
}

HBITMAP gdi_create_bitmap_over(void* bits, int width, int height, int stride,
                               std::shared_ptr<std::atomic<bool>> still_zero) {
  // The memory is borrowed: own stays null, so the bits are never freed here, and still_zero may
  // be shared with other bitmaps.
  if (!bits || width <= 0 || height <= 0 || stride < width * 4) return nullptr;
  auto* b = new BitmapObject;
  b->width = width;
  b->height = height;
  b->stride = stride;
  b->bits_per_pixel = 32;
  b->bits = static_cast<uint8_t*>(bits);
  b->zero = std::move(still_zero);
  // A full table gives handle 0, which reaches the caller as null.
  return static_cast<HBITMAP>(reinterpret_cast<void*>(static_cast<uintptr_t>(register_object(b))));
}

bool gdi_get_bitmap_pixels(HBITMAP bitmap, GdiPixels* out) {
  auto* b = lookup_as<BitmapObject>(bitmap, Kind::Bitmap);
  if (!b || !out) return false;
  *out = GdiPixels{b->bits, b->width, b->height, b->stride, b->bits_per_pixel};
  return true;
}
