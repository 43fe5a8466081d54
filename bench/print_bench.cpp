// Printing a 640 x 480 window 7" wide on a 600-dpi printer: the whole call,
// from printimage to the job accepted by the scheduler (a private cupsd;
// the print dialog answered by a stand-in), the same job made step by step
// (each step's CPU, adding up to the round), and the same job made with
// Cairo and cupsPrintFile; every round from cold caches.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <time.h>
#include <unistd.h>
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

// A printer DC as the dialog gives it (the stand-in answers 600 dpi; the
// default printer alone would give the queue's 300), on Letter.
HDC printer_dc() {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC;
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

// Caches hold nothing of the last round: a print comes after other work.
void evict_caches() {
  static std::vector<uint8_t> other_work(64 << 20);
  for (size_t i = 0; i < other_work.size(); i += 64) other_work[i] = static_cast<uint8_t>(other_work[i] + 1);
  benchmark::DoNotOptimize(other_work.data());
}

void BM_PrintWindow7InchesAt600Dpi(benchmark::State& state) {
  HWND window = setup().window;
  for (auto _ : state) {
    state.PauseTiming();
    evict_caches();
    state.ResumeTiming();
    printimage(nullptr, 7.0, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false, window);
  }
  if (!setup().cups.wait_for_job(1)) state.SkipWithError("no job arrived");
  setup().cups.keep_jobs();
}
BENCHMARK(BM_PrintWindow7InchesAt600Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The same job made step by step as printimage makes it, each round from
// cold caches; the counters are each step's CPU per round (ms) and add up
// to the round: the dialog and its printer DC, StartDocA (asks the
// scheduler), StartPage (the white page), the caption, the window copied and
// stretched to 7", EndPage (the page compressed into the PDF), EndDoc (the
// job handed over).
void BM_PrintWindowStepByStep(benchmark::State& state) {
  WindowData* data = BGI__GetWindowDataPtr(setup().window);
  const char* names[] = {"1_dialog_ms", "2_startdoc_ms", "3_startpage_ms", "4_caption_ms",
                         "5_copy_stretch_ms", "6_endpage_ms", "7_enddoc_ms"};
  double spent[7] = {};
  DOCINFOA di = doc_info();
  for (auto _ : state) {
    state.PauseTiming();
    evict_caches();
    state.ResumeTiming();
    double at = thread_cpu_ms();
    auto lap = [&](int step) {
      const double now = thread_cpu_ms();
      spent[step] += now - at;
      at = now;
    };
    HDC dc = printer_dc();
    lap(0);
    if (GetDeviceCaps(dc, LOGPIXELSX) != kDpi) state.SkipWithError("the printer DC is not at 600 dpi");
    StartDocA(dc, &di);
    lap(1);
    StartPage(dc);
    lap(2);
    TextOutA(dc, 450, 450, "Print bench", 11);
    lap(3);
    HDC copy_dc = CreateCompatibleDC(data->hDC[0]);
    HBITMAP copy = CreateCompatibleBitmap(data->hDC[0], 640, 480);
    HGDIOBJ old = SelectObject(copy_dc, copy);
    BitBlt(copy_dc, 0, 0, 640, 480, data->hDC[0], 0, 0, SRCCOPY);
    StretchBlt(dc, 450, 600, 4200, 3150, copy_dc, 0, 0, 640, 480, SRCCOPY);
    SelectObject(copy_dc, old);
    DeleteObject(copy);
    DeleteDC(copy_dc);
    lap(4);
    EndPage(dc);
    lap(5);
    EndDoc(dc);
    DeleteDC(dc);
    lap(6);
  }
  for (int i = 0; i < 7; ++i) state.counters[names[i]] = spent[i] / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrintWindowStepByStep)->Unit(benchmark::kMillisecond);

// The reference: the same job made with Cairo (the window's 640 x 480 pixels
// placed 7" wide at (0.75", 1") as an image at its own resolution, the
// caption above it, a PDF file of Letter size) and handed to the same
// scheduler with cupsPrintFile; from cold caches.
void BM_CairoPdfAndCupsPrintFile(benchmark::State& state) {
  WindowData* data = BGI__GetWindowDataPtr(setup().window);
  std::vector<uint32_t> pixels(640 * 480);
  GetBitmapBits(static_cast<HBITMAP>(GetCurrentObject(data->hDC[0], OBJ_BITMAP)),
                static_cast<LONG>(pixels.size() * 4), pixels.data());
  const std::string file = "/tmp/print_bench_cairo_" + std::to_string(getpid()) + ".pdf";
  for (auto _ : state) {
    state.PauseTiming();
    evict_caches();
    state.ResumeTiming();
    cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), 612, 792);
    cairo_t* cr = cairo_create(pdf);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 54, 54 + 12);
    cairo_show_text(cr, "Print bench");
    cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                 CAIRO_FORMAT_RGB24, 640, 480, 640 * 4);
    cairo_translate(cr, 54, 72);
    cairo_scale(cr, 504.0 / 640, 504.0 / 640);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_surface_destroy(image);
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);  // writes the file
    if (cupsPrintFile("office", file.c_str(), "Windows BGI", 0, nullptr) == 0) state.SkipWithError("not accepted");
  }
  unlink(file.c_str());
}
BENCHMARK(BM_CairoPdfAndCupsPrintFile)->Unit(benchmark::kMillisecond)->UseRealTime();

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
