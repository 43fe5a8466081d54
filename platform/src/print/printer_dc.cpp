// Printer DCs: what GetDeviceCaps answers for them, their default font and
// the page memory they draw into.
#include "print/printer_dc.h"

#include <string.h>
#include <sys/mman.h>

#include <algorithm>

namespace print {

namespace {

// The screen's default font is 16 pixels high at 96 dpi; a printer's is the
// same font at the same size on paper, so a caption reads alike on both.
constexpr int kScreenDpi = 96;
constexpr int kDefaultFontCell = 16;

HFONT make_default_font(int dpi_x, int dpi_y) {
  int width = 0;
  if (dpi_x != dpi_y) {
    // Unequal resolutions: widen the glyphs by the same ratio as the dots.
    HDC screen = CreateCompatibleDC(nullptr);
    TEXTMETRICA tm{};
    SelectObject(screen, GetStockObject(SYSTEM_FONT));
    if (GetTextMetricsA(screen, &tm)) width = tm.tmAveCharWidth * dpi_x / kScreenDpi;
    DeleteDC(screen);
  }
  return CreateFontA(kDefaultFontCell * dpi_y / kScreenDpi, width, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                     ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, "System");
}

bool intersect(const RECT& a, const RECT& b, RECT& out) {
  out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  return out.left < out.right && out.top < out.bottom;
}

bool inside(const RECT& a, const RECT& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

}  // namespace

PrinterDevice::PrinterDevice(const PrinterSettings& s)
    : settings(s),
      paper_width(dots(s.paper.width, s.dpi_x)),
      paper_height(dots(s.paper.length, s.dpi_y)),
      page_width(dots(s.paper.width - s.paper.left - s.paper.right, s.dpi_x)),
      page_height(dots(s.paper.length - s.paper.top - s.paper.bottom, s.dpi_y)),
      offset_x(dots(s.paper.left, s.dpi_x)),
      offset_y(dots(s.paper.top, s.dpi_y)) {}

PrinterDevice::~PrinterDevice() {
  // The DC has let go of everything it held by now, and its handle is gone.
  dc = nullptr;
  drop_page();
  if (default_font) DeleteObject(default_font);
  if (idle_bitmap) DeleteObject(idle_bitmap);
}

int PrinterDevice::device_caps(int index) const {
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return DT_RASPRINTER;
    case HORZSIZE:
      return page_width * 254 / (settings.dpi_x * 10);  // millimetres
    case VERTSIZE:
      return page_height * 254 / (settings.dpi_y * 10);
    case HORZRES:
      return page_width;
    case VERTRES:
      return page_height;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case COLORRES:
      return 24;
    case RASTERCAPS:
      return RC_BITBLT | RC_STRETCHBLT | RC_BITMAP64 | RC_GDI20_OUTPUT;
    case LOGPIXELSX:
      return settings.dpi_x;
    case LOGPIXELSY:
      return settings.dpi_y;
    case PHYSICALWIDTH:
      return paper_width;
    case PHYSICALHEIGHT:
      return paper_height;
    case PHYSICALOFFSETX:
      return offset_x;
    case PHYSICALOFFSETY:
      return offset_y;
    default:
      return 0;
  }
}

bool PrinterDevice::begin_page() {
  if (page_width <= 0 || page_height <= 0) return false;
  const size_t stride = static_cast<size_t>(page_width) * 4;
  page_bytes_ = stride * page_height;
  // Reserved, not touched: the system gives a page of memory when it is first written.
  void* memory = mmap(nullptr, page_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return false;
  page_bits_ = static_cast<uint8_t*>(memory);
  page_bitmap_ = gdi_create_bitmap_over(page_bits_, page_width, page_height, static_cast<int>(stride));
  work_bitmap_ = gdi_create_bitmap_over(page_bits_, page_width, page_height, static_cast<int>(stride));
  if (!page_bitmap_ || !work_bitmap_) {
    page_open_ = true;
    drop_page();
    return false;
  }
  SelectObject(dc, page_bitmap_);
  page_open_ = true;
  return true;
}

// The pictures, in the order they were placed, drawn onto the page's memory
// inside `area`, as the copies would have drawn them there.
void PrinterDevice::draw_pictures(const std::vector<Picture>& pictures, HRGN area) {
  if (pictures.empty()) return;
  HDC page = CreateCompatibleDC(nullptr);
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old_page = SelectObject(page, work_bitmap_);
  HGDIOBJ old_source = nullptr;
  SelectClipRgn(page, area);
  for (const Picture& p : pictures) {
    BITMAP bm{};
    GetObjectA(p.bitmap, sizeof bm, &bm);
    HGDIOBJ previous = SelectObject(source, p.bitmap);
    if (!old_source) old_source = previous;
    StretchBlt(page, p.to.left, p.to.top, p.to.right - p.to.left, p.to.bottom - p.to.top, source, 0, 0, bm.bmWidth,
               bm.bmHeight, SRCCOPY);
  }
  if (old_source) SelectObject(source, old_source);
  SelectObject(page, old_page);
  DeleteDC(source);
  DeleteDC(page);
}

void PrinterDevice::prepare_pixels(const RECT* box) {
  if (!page_open_) return;
  const RECT whole{0, 0, page_width, page_height};
  RECT wanted;
  if (!intersect(box ? *box : whole, whole, wanted)) return;
  for (const RECT& r : ready_)
    if (inside(wanted, r)) return;
  // The ready rectangles it meets join it, until it meets no other.
  RECT grown = wanted;
  std::vector<RECT> joined, kept = ready_;
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < kept.size();) {
      RECT common;
      if (!intersect(kept[i], grown, common)) {
        ++i;
        continue;
      }
      grown = RECT{std::min(grown.left, kept[i].left), std::min(grown.top, kept[i].top),
                   std::max(grown.right, kept[i].right), std::max(grown.bottom, kept[i].bottom)};
      joined.push_back(kept[i]);
      kept.erase(kept.begin() + static_cast<ptrdiff_t>(i));
      again = true;
    }
  }
  // Paper and pictures where the page's memory holds nothing yet.
  HRGN fresh = CreateRectRgnIndirect(&grown);
  for (const RECT& r : joined) {
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(fresh, fresh, part, RGN_DIFF);
    DeleteObject(part);
  }
  HDC page = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(page, work_bitmap_);
  SelectClipRgn(page, fresh);
  FillRect(page, &grown, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(page, old);
  DeleteDC(page);
  draw_pictures(pictures_, fresh);
  DeleteObject(fresh);
  kept.push_back(grown);
  ready_ = std::move(kept);
}

bool PrinterDevice::place_picture(const GdiPixels& source, const RECT& from, const RECT& to) {
  if (!page_open_) return false;
  const int width = from.right - from.left, height = from.bottom - from.top;
  HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
  GdiPixels copy{};
  if (!bitmap || !gdi_get_bitmap_pixels(bitmap, &copy)) {
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  for (int y = 0; y < height; ++y)
    memcpy(static_cast<uint8_t*>(copy.bits) + static_cast<size_t>(y) * copy.stride,
           static_cast<const uint8_t*>(source.bits) + static_cast<size_t>(from.top + y) * source.stride +
               static_cast<size_t>(from.left) * 4,
           static_cast<size_t>(width) * 4);
  pictures_.push_back(Picture{bitmap, to});
  // Where the page's pixels are already in memory, the picture goes there too.
  HRGN covered = CreateRectRgn(0, 0, 0, 0);
  bool any = false;
  for (const RECT& r : ready_) {
    RECT common;
    if (!intersect(r, to, common)) continue;
    HRGN part = CreateRectRgnIndirect(&common);
    CombineRgn(covered, covered, part, RGN_OR);
    DeleteObject(part);
    any = true;
  }
  if (any) draw_pictures({pictures_.back()}, covered);
  DeleteObject(covered);
  return true;
}

bool PrinterDevice::end_page() {
  // PDF measures in points, 72 to the inch, from the paper's corner.
  const double px = 72.0 / settings.dpi_x, py = 72.0 / settings.dpi_y;
  std::vector<PlacedRaster> images;
  // The pictures at their own resolution first; the ready rectangles, which
  // hold whatever was drawn over them, on top.
  for (const Picture& p : pictures_) {
    GdiPixels pixels{};
    gdi_get_bitmap_pixels(p.bitmap, &pixels);
    images.push_back({{static_cast<const uint8_t*>(pixels.bits), pixels.width, pixels.height, pixels.stride},
                      (offset_x + p.to.left) * px, (offset_y + p.to.top) * py, (p.to.right - p.to.left) * px,
                      (p.to.bottom - p.to.top) * py});
  }
  const int stride = page_width * 4;
  for (const RECT& r : ready_)
    images.push_back({{page_bits_ + static_cast<size_t>(r.top) * stride + static_cast<size_t>(r.left) * 4,
                       r.right - r.left, r.bottom - r.top, stride},
                      (offset_x + r.left) * px, (offset_y + r.top) * py, (r.right - r.left) * px,
                      (r.bottom - r.top) * py});
  bool ok = pdf && pdf->add_page(images, paper_width * px, paper_height * py);
  drop_page();
  return ok;
}

void PrinterDevice::drop_page() {
  if (!page_open_) return;
  page_open_ = false;
  if (dc) SelectObject(dc, idle_bitmap);
  if (page_bitmap_) DeleteObject(page_bitmap_);
  if (work_bitmap_) DeleteObject(work_bitmap_);
  page_bitmap_ = work_bitmap_ = nullptr;
  for (const Picture& p : pictures_) DeleteObject(p.bitmap);
  pictures_.clear();
  ready_.clear();
  if (page_bits_) munmap(page_bits_, page_bytes_);
  page_bits_ = nullptr;
}

HDC create_printer_dc(const PrinterSettings& settings) {
  auto device = std::make_shared<PrinterDevice>(settings);
  HDC dc = gdi_create_device_dc(device);
  if (!dc) return nullptr;
  device->dc = dc;
  device->idle_bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
  if (device->idle_bitmap) SelectObject(dc, device->idle_bitmap);
  device->default_font = make_default_font(settings.dpi_x, settings.dpi_y);
  if (device->default_font) SelectObject(dc, device->default_font);
  return dc;
}

PrinterDevice* printer_of(HDC hdc) { return dynamic_cast<PrinterDevice*>(gdi_device_of(hdc)); }

}  // namespace print
