// Device DCs: memory DCs that answer GetDeviceCaps for a device of their own.
#include <cstddef>

#include "gdi/gdi_backend.h"
#include "gdi/gdi_objects.h"
#include "gdi/raster.h"

using namespace gdi;

// locate_pixel reads `memory` and `on_device` as one 16-bit value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(DcObject, on_device) == offsetof(DcObject, memory) + 1);
#pragma GCC diagnostic pop

HDC gdi_create_device_dc(std::shared_ptr<GdiDevice> device) {
  if (!device) return nullptr;
  DcObject* dc = new_dc(true);
  if (!dc) return nullptr;
  dc->device = std::move(device);
  dc->on_device = true;
  return static_cast<HDC>(handle_of(dc));
}

GdiDevice* gdi_device_of(HDC hdc) {
  DcObject* dc = lookup_as<DcObject>(hdc, Kind::Dc);
  return dc ? dc->device.get() : nullptr;
}

namespace gdi {
void prepare_device_page(const DcObject* dc, const RECT* box) {
  if (dc && dc->device) dc->device->prepare_pixels(box);
}

const BitmapObject* locate_device_pixel(const DcObject* dc, int x, int y, int& px, int& py) {
  if (!dc->memory) return nullptr;
  const BitmapObject* b = pixel_in_bitmap(dc, x, y, px, py);
  if (b) {
    const RECT one{px, py, px + 1, py + 1};
    prepare_device_page(dc, &one);
  }
  return b;
}
}  // namespace gdi
