// A printer choice as the print area keeps it between calls: which CUPS
// destination, at which resolution, on which paper. Device-mode and
// device-names blocks carry it through PRINTDLGA.
#pragma once

#include <windows.h>

#include <string>

namespace print {

// Sizes in hundredths of a millimetre, as CUPS gives them.
struct Paper {
  std::string name = "na_letter_8.5x11in";  // PWG media name
  int width = 21590;
  int length = 27940;
  int left = 0, top = 0, right = 0, bottom = 0;  // margins the printer cannot reach
};

struct PrinterSettings {
  std::string printer;  // CUPS destination name
  bool is_default = false;
  int dpi_x = 300;  // the printer DC's resolution when CUPS names none
  int dpi_y = 300;
  Paper paper;
};

constexpr int kLowestDpi = 50;
constexpr int kHighestDpi = 2400;

// Dots covering `hundredths_mm` at `dpi`, cut to whole dots.
int dots(int hundredths_mm, int dpi);

// New movable blocks describing the settings; null when out of memory.
HGLOBAL devmode_block(const PrinterSettings& settings);
HGLOBAL devnames_block(const PrinterSettings& settings);
// Reads back what the blocks say. The printer comes from the device names,
// the rest from the device mode; false when there is no printer name.
bool settings_from_blocks(HGLOBAL devmode, HGLOBAL devnames, PrinterSettings* out);

}  // namespace print
