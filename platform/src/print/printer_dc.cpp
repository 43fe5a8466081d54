// Printer DCs: what GetDeviceCaps answers for them, their default font and
// the page memory they draw into.
#include "print/printer_dc.h"

#include <string.h>

#include <mutex>
#include <new>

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

// A 600-dpi Letter page is 134 MB. The last page's memory waits here for
// the next page, so printing again does not fault 134 MB back in from the
// system; only one page's worth is ever kept.
std::mutex spare_lock;
std::unique_ptr<uint8_t[]> spare_page;
size_t spare_size = 0;

std::unique_ptr<uint8_t[]> take_page_memory(size_t size) {
  {
    std::lock_guard<std::mutex> hold(spare_lock);
    if (spare_page && spare_size == size) {
      spare_size = 0;
      return std::move(spare_page);
    }
  }
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

void give_back_page_memory(std::unique_ptr<uint8_t[]> memory, size_t size) {
  std::lock_guard<std::mutex> hold(spare_lock);
  spare_page = std::move(memory);
  spare_size = size;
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
  const size_t stride = static_cast<size_t>(page_width) * 4, size = stride * page_height;
  page_bits_ = take_page_memory(size);
  if (!page_bits_) return false;
  memset(page_bits_.get(), 0xFF, size);  // white paper
  page_bitmap_ = gdi_create_bitmap_over(page_bits_.get(), page_width, page_height, static_cast<int>(stride));
  if (!page_bitmap_) {
    page_bits_.reset();
    return false;
  }
  SelectObject(dc, page_bitmap_);
  page_open_ = true;
  return true;
}

bool PrinterDevice::end_page() {
  const PageRaster raster{page_bits_.get(), page_width, page_height, page_width * 4};
  // PDF measures in points, 72 to the inch.
  const double px = 72.0 / settings.dpi_x, py = 72.0 / settings.dpi_y;
  bool ok = pdf && pdf->add_page(raster, paper_width * px, paper_height * py, offset_x * px, offset_y * py,
                                 page_width * px, page_height * py);
  drop_page();
  return ok;
}

void PrinterDevice::drop_page() {
  if (!page_open_) return;
  page_open_ = false;
  if (dc) SelectObject(dc, idle_bitmap);
  DeleteObject(page_bitmap_);
  page_bitmap_ = nullptr;
  give_back_page_memory(std::move(page_bits_), static_cast<size_t>(page_width) * 4 * page_height);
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
