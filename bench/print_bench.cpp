// Printing a 640 x 480 window 7" wide on a 600-dpi printer: the whole call,
// from printimage to the job accepted by the scheduler (a private cupsd;
// the print dialog answered by a stand-in), beside the steps it is made of:
// the white page, the stretch of the picture onto it, the page compressed
// into the PDF, and the job handed over.
#include <benchmark/benchmark.h>
#include <bgi/graphics.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bgi/winbgitypes.h"
#include "print/cups_scheduler.h"
#include "print/pdf_writer.h"
#include "print_test_support.h"

namespace {

constexpr int kDpi = 600;

struct Setup {
  printtest::PrivateCups cups{{{"office", true}}};
  printtest::FakeDialog dialog;
  HWND window = nullptr;
  Setup() {
    if (!cups.error().empty()) {
      fprintf(stderr, "no private scheduler: %s\n", cups.error().c_str());
      exit(1);
    }
    dialog.dpi_x = dialog.dpi_y = kDpi;
    initwindow(640, 480, "Print bench");
    window = BGI__WindowTable[getcurrentwindow()];
    // Something like a logo: fills, outlines and text.
    setfillstyle(SOLID_FILL, LIGHTBLUE);
    bar(20, 20, 620, 200);
    setcolor(YELLOW);
    for (int r = 20; r < 200; r += 20) circle(320, 330, r);
    setfillstyle(HATCH_FILL, RED);
    fillellipse(120, 380, 80, 60);
    setcolor(WHITE);
    outtextxy(40, 440, "ORVA PHARMACY - print benchmark");
  }
};

Setup* the_setup = nullptr;  // the window and the scheduler live for the run
Setup& setup() {
  if (!the_setup) the_setup = new Setup;
  return *the_setup;
}

// A printer DC as the dialog gives it, 600 dpi on Letter.
HDC printer_dc() {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  if (!PrintDlgA(&pd)) return nullptr;
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  return pd.hDC;
}

DOCINFOA doc_info() {
  DOCINFOA di{};
  di.cbSize = sizeof di;
  di.lpszDocName = "Windows BGI";
  return di;
}

void BM_PrintWindow7InchesAt600Dpi(benchmark::State& state) {
  HWND window = setup().window;
  for (auto _ : state) printimage(nullptr, 7.0, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false, window);
  if (!setup().cups.wait_for_job(1)) state.SkipWithError("no job arrived");
  setup().cups.keep_jobs();
}
BENCHMARK(BM_PrintWindow7InchesAt600Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dialog (answered at once) and the printer DC it returns.
void BM_StepDialogAndPrinterDc(benchmark::State& state) {
  setup();
  for (auto _ : state) DeleteDC(printer_dc());
}
BENCHMARK(BM_StepDialogAndPrinterDc)->Unit(benchmark::kMillisecond)->UseRealTime();

// StartDocA asks the scheduler whether the printer takes jobs.
void BM_StepStartDoc(benchmark::State& state) {
  setup();
  HDC dc = printer_dc();
  DOCINFOA di = doc_info();
  for (auto _ : state) {
    StartDocA(dc, &di);
    AbortDoc(dc);
  }
  DeleteDC(dc);
}
BENCHMARK(BM_StepStartDoc)->Unit(benchmark::kMillisecond)->UseRealTime();

// The caption in the printer's default font (100 dots high at 600 dpi).
void BM_StepCaption(benchmark::State& state) {
  setup();
  HDC dc = printer_dc();
  DOCINFOA di = doc_info();
  StartDocA(dc, &di);
  StartPage(dc);
  for (auto _ : state) TextOutA(dc, 450, 450, "Print bench", 11);
  AbortDoc(dc);
  DeleteDC(dc);
}
BENCHMARK(BM_StepCaption)->Unit(benchmark::kMillisecond)->UseRealTime();

// StartPage: 5100 x 6600 dots of white paper.
void BM_StepWhitePage(benchmark::State& state) {
  setup();
  HDC dc = printer_dc();
  DOCINFOA di = doc_info();
  for (auto _ : state) {
    StartDocA(dc, &di);
    StartPage(dc);
    state.PauseTiming();
    AbortDoc(dc);
    state.ResumeTiming();
  }
  DeleteDC(dc);
}
BENCHMARK(BM_StepWhitePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// StretchBlt of the window's 640 x 480 copy to 4200 x 3150 dots.
void BM_StepStretchTo7Inches(benchmark::State& state) {
  WindowData* data = BGI__GetWindowDataPtr(setup().window);
  HDC dc = printer_dc();
  DOCINFOA di = doc_info();
  StartDocA(dc, &di);
  StartPage(dc);
  for (auto _ : state) StretchBlt(dc, 450, 600, 4200, 3150, data->hDC[0], 0, 0, 640, 480, SRCCOPY);
  AbortDoc(dc);
  DeleteDC(dc);
}
BENCHMARK(BM_StepStretchTo7Inches)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page compressed into the PDF, as EndPage does.
void BM_StepCompressPage(benchmark::State& state) {
  WindowData* data = BGI__GetWindowDataPtr(setup().window);
  const int width = 5100, height = 6600;
  std::vector<uint8_t> page(static_cast<size_t>(width) * height * 4, 0xFF);
  HDC mem = CreateCompatibleDC(nullptr);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bitmap);
  PatBlt(mem, 0, 0, width, height, WHITENESS);
  StretchBlt(mem, 450, 600, 4200, 3150, data->hDC[0], 0, 0, 640, 480, SRCCOPY);
  GetBitmapBits(bitmap, static_cast<LONG>(page.size()), page.data());
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  size_t bytes = 0;
  for (auto _ : state) {
    print::PdfWriter pdf;
    pdf.add_page({page.data(), width, height, width * 4}, 612, 792, 0, 0, 612, 792);
    bytes = pdf.finish("Windows BGI").size();
  }
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StepCompressPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The finished PDF handed to the scheduler as one job.
void BM_StepSubmitJob(benchmark::State& state) {
  setup();
  std::string pdf_file;
  {
    std::vector<uint8_t> page(static_cast<size_t>(5100) * 6600 * 4, 0xFF);
    print::PdfWriter pdf;
    pdf.add_page({page.data(), 5100, 6600, 5100 * 4}, 612, 792, 0, 0, 612, 792);
    pdf_file = pdf.finish("Windows BGI");
  }
  for (auto _ : state) print::submit_job("office", "Windows BGI", pdf_file, "application/pdf");
}
BENCHMARK(BM_StepSubmitJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (the_setup) {
    closegraph();
    delete the_setup;  // stops the scheduler and removes its folder
  }
  return 0;
}
