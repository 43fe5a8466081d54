// The printer DC: a memory DC standing for a CUPS printer. Between StartPage
// and EndPage it draws into a white page of the printable area at the
// printer's resolution; EndPage compresses the page into the document and
// frees it, EndDoc hands the document to CUPS as one job.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "gdi/gdi_backend.h"
#include "print/pdf_writer.h"
#include "print/printer_settings.h"

namespace print {

class PrinterDevice : public GdiDevice {
 public:
  explicit PrinterDevice(const PrinterSettings& settings);
  ~PrinterDevice() override;
  int device_caps(int index) const override;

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
  std::unique_ptr<uint8_t[]> page_bits_;
  HBITMAP page_bitmap_ = nullptr;
  bool page_open_ = false;

 public:
  bool page_open() const { return page_open_; }
};

// A printer DC for the settings, or null when GDI has no room for one.
HDC create_printer_dc(const PrinterSettings& settings);
// The printer behind a DC; null for any DC that is not a printer's.
PrinterDevice* printer_of(HDC hdc);

}  // namespace print
