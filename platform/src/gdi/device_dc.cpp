// Device DCs: memory DCs that answer GetDeviceCaps for a device of their own.
#include "gdi/gdi_backend.h"
#include "gdi/gdi_objects.h"
#include "gdi/raster.h"

using namespace gdi;

HDC gdi_create_device_dc(std::shared_ptr<GdiDevice> device) {
  if (!device) return nullptr;
  DcObject* dc = new_dc(true);
  if (!dc) return nullptr;
  dc->device = std::move(device);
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
}  // namespace gdi
