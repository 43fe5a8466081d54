// StartDocA, StartPage, EndPage, EndDoc and AbortDoc on a printer DC.
//
// StartDocA asks the scheduler whether the printer takes jobs, so a print
// that cannot go anywhere fails before anything is drawn; the pages are
// kept, compressed, until EndDoc hands them over as one PDF job.
#include <windows.h>

#include <atomic>

#include "print/cups_scheduler.h"
#include "print/printer_dc.h"

using print::PrinterDevice;
using print::printer_of;

namespace {
std::atomic<int> last_job_number{0};

PrinterDevice* printer_or_fail(HDC hdc) {
  PrinterDevice* printer = printer_of(hdc);
  if (!printer) SetLastError(ERROR_INVALID_HANDLE);
  return printer;
}
}  // namespace

int WINAPI StartDocA(HDC hdc, CONST DOCINFOA* info) {
  PrinterDevice* printer = printer_or_fail(hdc);
  if (!printer) return SP_ERROR;
  if (!info || printer->in_document) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // Printing to a file is not offered: refused rather than sent to the printer.
  if (info->lpszOutput) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return SP_ERROR;
  }
  if (!print::printer_accepts_jobs(printer->settings.printer)) {
    SetLastError(ERROR_NOT_READY);
    return SP_ERROR;
  }
  printer->in_document = true;
  printer->title = info->lpszDocName ? info->lpszDocName : "";
  printer->pdf = std::make_unique<print::PdfWriter>();
  // A number for the document; the scheduler's job id exists only at EndDoc.
  return ++last_job_number;
}

int WINAPI StartPage(HDC hdc) {
  PrinterDevice* printer = printer_or_fail(hdc);
  if (!printer) return SP_ERROR;
  if (!printer->in_document || printer->page_open()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (!printer->begin_page()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  return 1;
}

int WINAPI EndPage(HDC hdc) {
  PrinterDevice* printer = printer_or_fail(hdc);
  if (!printer) return SP_ERROR;
  if (!printer->page_open()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (!printer->end_page()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  return 1;
}

// Ends the document on the DC whatever happens; the job goes out only when
// every page made it into the document.
int WINAPI EndDoc(HDC hdc) {
  PrinterDevice* printer = printer_or_fail(hdc);
  if (!printer) return SP_ERROR;
  if (!printer->in_document) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  bool pages_ok = !printer->page_open() || printer->end_page();
  std::unique_ptr<print::PdfWriter> pdf = std::move(printer->pdf);
  printer->in_document = false;
  if (!pages_ok) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  if (pdf->pages() == 0) return 1;  // an empty document prints nothing
  if (!print::submit_job(printer->settings.printer, printer->title, pdf->finish(printer->title), "application/pdf")) {
    SetLastError(ERROR_NOT_READY);
    return SP_ERROR;
  }
  return 1;
}

int WINAPI AbortDoc(HDC hdc) {
  PrinterDevice* printer = printer_or_fail(hdc);
  if (!printer) return SP_ERROR;
  if (!printer->in_document) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  printer->drop_page();
  printer->pdf.reset();
  printer->in_document = false;
  return 1;
}
