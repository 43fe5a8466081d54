// Printer settings in and out of DEVMODEA and DEVNAMES blocks.
#include "print/printer_settings.h"

#include <string.h>

#include <algorithm>

namespace print {

namespace {

// What DEVMODEA has no field for travels as driver data after the record:
// the paper to the hundredth of a millimetre, its margins and its PWG name.
struct DriverExtra {
  // Marker compared on read-back; the driver data is used only when it matches kTag.
  char tag[4];
  int width, length, left, top, right, bottom;
  char media[64];
};
constexpr char kTag[4] = {'O', 'R', 'V', 'P'};

// sizeof on these arrays counts the closing NUL, so the DEVNAMES offsets below leave room for it.
constexpr const char kDriverName[] = "CUPS";
constexpr const char kOutputName[] = "cups:";

template <size_t N>
void copy_name(BYTE (&field)[N], const std::string& text) {
  // Cuts to N - 1 characters and always terminates.
  size_t n = std::min(text.size(), N - 1);
  memcpy(field, text.data(), n);
  field[n] = 0;
}

// Beyond this a page would not fit in memory at any paper size.
bool usable_dpi(int dpi) { return dpi >= kLowestDpi && dpi <= kHighestDpi; }

}  // namespace

// The product is taken in 64 bits so large sizes at high dpi do not overflow; e.g. 21590 at 300
// dpi gives 6476400 / 2540 = 2549 dots.
int dots(int hundredths_mm, int dpi) { return static_cast<int>(static_cast<long long>(hundredths_mm) * dpi / 2540); }

HGLOBAL devmode_block(const PrinterSettings& s) {
  // GHND gives a movable, zero-filled block, so fields not set below stay zero; the DEVMODEA is
  // followed directly by the DriverExtra.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODEA) + sizeof(DriverExtra));
  if (!block) return nullptr;
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(block));
  copy_name(dm->dmDeviceName, s.printer);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmDriverExtra = sizeof(DriverExtra);
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY |
                 DM_YRESOLUTION | DM_FORMNAME;
  dm->dmOrientation = DMORIENT_PORTRAIT;
  // Only these three PWG names get a fixed paper code; any other paper is DMPAPER_USER and relies
  // on the width and length fields.
  dm->dmPaperSize = s.paper.name == "na_letter_8.5x11in" ? DMPAPER_LETTER
                    : s.paper.name == "na_legal_8.5x14in" ? DMPAPER_LEGAL
                    : s.paper.name == "iso_a4_210x297mm"  ? DMPAPER_A4
                                                           : DMPAPER_USER;
  // DEVMODEA counts tenths of a millimetre, so 21590 becomes 2159.
  dm->dmPaperWidth = static_cast<short>(s.paper.width / 10);
  dm->dmPaperLength = static_cast<short>(s.paper.length / 10);
  dm->dmCopies = 1;
  // Horizontal dpi as a positive quality; settings_from_blocks reads it back only within
  // kLowestDpi..kHighestDpi.
  dm->dmPrintQuality = static_cast<short>(s.dpi_x);
  dm->dmYResolution = static_cast<short>(s.dpi_y);
  copy_name(dm->dmFormName, s.paper.name);
  DriverExtra extra{};
  memcpy(extra.tag, kTag, sizeof kTag);
  extra.width = s.paper.width;
  extra.length = s.paper.length;
  extra.left = s.paper.left;
  extra.top = s.paper.top;
  extra.right = s.paper.right;
  extra.bottom = s.paper.bottom;
  // At most 63 characters; the last byte stays zero from extra{}.
  strncpy(extra.media, s.paper.name.c_str(), sizeof extra.media - 1);
  // Placed at dmSize, where dmDriverExtra tells readers to find it.
  memcpy(reinterpret_cast<BYTE*>(dm) + dm->dmSize, &extra, sizeof extra);
  GlobalUnlock(block);
  return block;
}

HGLOBAL devnames_block(const PrinterSettings& s) {
  // Offsets count characters from the record's start.
  const size_t driver = sizeof(DEVNAMES), device = driver + sizeof kDriverName,
               output = device + s.printer.size() + 1, total = output + sizeof kOutputName;
  // The offsets are WORDs, so a name too long for them yields null, as when out of memory.
  if (total > 0xFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GHND, total);
  if (!block) return nullptr;
  auto* base = static_cast<char*>(GlobalLock(block));
  auto* dn = reinterpret_cast<DEVNAMES*>(base);
  dn->wDriverOffset = static_cast<WORD>(driver);
  dn->wDeviceOffset = static_cast<WORD>(device);
  dn->wOutputOffset = static_cast<WORD>(output);
  dn->wDefault = s.is_default ? DN_DEFAULTPRN : 0;
  memcpy(base + driver, kDriverName, sizeof kDriverName);
  memcpy(base + device, s.printer.c_str(), s.printer.size() + 1);
  memcpy(base + output, kOutputName, sizeof kOutputName);
  GlobalUnlock(block);
  return block;
}

bool settings_from_blocks(HGLOBAL devmode, HGLOBAL devnames, PrinterSettings* out) {
  PrinterSettings s;
  if (!devnames) return false;
  const SIZE_T names_size = GlobalSize(devnames);
  auto* base = static_cast<const char*>(GlobalLock(devnames));
  if (!base) return false;
  // Offsets are read only from a block larger than the DEVNAMES header.
  if (names_size > sizeof(DEVNAMES)) {
    auto* dn = reinterpret_cast<const DEVNAMES*>(base);
    // Only a name that ends inside the block is taken.
    if (dn->wDeviceOffset < names_size) {
      const char* name = base + dn->wDeviceOffset;
      // strnlen stops at the block's end when the name has no terminator.
      s.printer.assign(name, strnlen(name, names_size - dn->wDeviceOffset));
    }
    s.is_default = (dn->wDefault & DN_DEFAULTPRN) != 0;
  }
  GlobalUnlock(devnames);
  // On every false return *out is left untouched.
  if (s.printer.empty()) return false;

  // A device mode shorter than DEVMODEA is ignored and the defaults stay.
  if (devmode && GlobalSize(devmode) >= sizeof(DEVMODEA)) {
    const SIZE_T mode_size = GlobalSize(devmode);
    auto* dm = static_cast<const DEVMODEA*>(GlobalLock(devmode));
    if (dm) {
      // Negative print qualities name draft..high without a number: the default stays.
      if ((dm->dmFields & DM_PRINTQUALITY) && usable_dpi(dm->dmPrintQuality)) s.dpi_x = s.dpi_y = dm->dmPrintQuality;
      if ((dm->dmFields & DM_YRESOLUTION) && usable_dpi(dm->dmYResolution)) s.dpi_y = dm->dmYResolution;
      // Tenths of a millimetre back to hundredths: 2100 becomes 21000; name and margins stay as
      // they were.
      if (dm->dmFields & DM_PAPERWIDTH && dm->dmPaperWidth > 0) s.paper.width = dm->dmPaperWidth * 10;
      if (dm->dmFields & DM_PAPERLENGTH && dm->dmPaperLength > 0) s.paper.length = dm->dmPaperLength * 10;
      DriverExtra extra;
      // All three sizes must agree so the copy below stays inside the block.
      if (dm->dmSize == sizeof(DEVMODEA) && dm->dmDriverExtra == sizeof extra &&
          mode_size >= sizeof(DEVMODEA) + sizeof extra) {
        memcpy(&extra, reinterpret_cast<const BYTE*>(dm) + dm->dmSize, sizeof extra);
        // A matching tag with positive sizes replaces the whole paper, overriding the width and
        // length read above.
        if (memcmp(extra.tag, kTag, sizeof kTag) == 0 && extra.width > 0 && extra.length > 0) {
          extra.media[sizeof extra.media - 1] = 0;
          s.paper = Paper{extra.media, extra.width, extra.length, extra.left, extra.top, extra.right, extra.bottom};
        }
      }
      GlobalUnlock(devmode);
    }
  }
  *out = s;
  return true;
}

}  // namespace print
