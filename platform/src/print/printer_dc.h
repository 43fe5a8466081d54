// The printer DC: a memory DC standing for a CUPS printer. Between StartPage
// and EndPage it draws onto the printable area at the printer's resolution,
// kept in memory only where something draws: a copy of a bitmap becomes a
// picture of its own resolution placed on the page, any other figure makes
// the pixels it touches ready (white paper with the pictures beneath). EndPage
// puts both into the document, EndDoc hands it to CUPS as one job.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gdi/gdi_backend.h"
#include "print/pdf_writer.h"
#include "print/printer_settings.h"

namespace print {

class PrinterDevice : public GdiDevice {
 public:
  explicit PrinterDevice(const PrinterSettings& settings);
  ~PrinterDevice() override;
  int device_caps(int index) const override;
  void prepare_pixels(const RECT* box) override;
  bool place_picture(const GdiPixels& source, const RECT& from, const RECT& to) override;

  const PrinterSettings settings;
  // In printer pixels: the paper, the printable area and where it starts.
  const int paper_width, paper_height, page_width, page_height, offset_x, offset_y;

  // Set up by create_printer_dc.
  HDC dc = nullptr;
  HBITMAP idle_bitmap = nullptr;  // held outside pages, so compatible bitmaps are 32-bit
  HFONT default_font = nullptr;

  // The document between StartDocA and EndDoc.
  bool in_document = false;
  std::string title;
  std::unique_ptr<PdfWriter> pdf;

  // The page between StartPage and EndPage.
  bool begin_page();
  bool end_page();    // compresses it into the document
  void drop_page();   // frees it unseen

 private:
  struct Picture {
    HBITMAP bitmap;  // its own pixels, 32 bits
    RECT to;         // where it lies on the page, device coordinates
  };
  void draw_pictures(const std::vector<Picture>& pictures, HRGN area);

  // The page's memory, reserved whole and taken from the system only where
  // it is made ready; `ready_` are disjoint rectangles holding the page's
  // pixels, everything else is paper with the pictures on it.
  uint8_t* page_bits_ = nullptr;
  size_t page_bytes_ = 0;
  HBITMAP page_bitmap_ = nullptr;
  HBITMAP work_bitmap_ = nullptr;  // the same memory, for drawing pictures and paper on it
  std::vector<RECT> ready_;
  std::vector<Picture> pictures_;
  bool page_open_ = false;

 public:
  bool page_open() const { return page_open_; }
};

// A printer DC for the settings, or null when GDI has no room for one.
HDC create_printer_dc(const PrinterSettings& settings);
// The printer behind a DC; null for any DC that is not a printer's.
PrinterDevice* printer_of(HDC hdc);

}  // namespace print
