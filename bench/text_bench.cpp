// Text speed: a 20-character measure once the glyphs are cached (the target
// is under 5 us), a repeated font request, and laying out a title run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "text/font_engine.h"

namespace {

// Times text measurement and layout with the font engine, beside the GDI call that measures the
// same string. request builds a LOGFONTA that each engine benchmark hands to text::Font::realise.
// The measuring benchmarks make one call before the loop, so the loop times glyphs already known.
// The GDI benchmark selects a matching CreateFontA font into a memory DC for comparison.
LOGFONTA request(const char* face, int height, int width, int weight, int escapement = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = VARIABLE_PITCH;
  // lf is zeroed first and at most LF_FACESIZE - 1 bytes are copied, so a face name that is too
  // long is cut and still ends in a null.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

const char kTwenty[] = "SCIENCE & WELLNESS!!";

void measure_20_chars_cached(benchmark::State& state) {
  auto font = text::Font::realise(request("MS Sans Serif", 24, 14, FW_NORMAL));
  // One measure before the loop, so every timed call finds the glyphs already cached.
  font->extent(kTwenty, 20);
  for (auto _ : state) benchmark::DoNotOptimize(font->extent(kTwenty, 20));
}
BENCHMARK(measure_20_chars_cached);

void get_text_extent_20_chars(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(24, 14, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size;
  GetTextExtentPoint32A(dc, kTwenty, 20, &size);
  for (auto _ : state) benchmark::DoNotOptimize(GetTextExtentPoint32A(dc, kTwenty, 20, &size));
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}
BENCHMARK(get_text_extent_20_chars);

void realise_repeated_request(benchmark::State& state) {
  LOGFONTA lf = request("Courier New Bold", 32, 19, FW_BOLD);
  for (auto _ : state) benchmark::DoNotOptimize(text::Font::realise(lf));
}
BENCHMARK(realise_repeated_request);

void layout_title_run(benchmark::State& state) {
  auto font = text::Font::realise(request("Courier New Bold", 32, 19, FW_BOLD));
  for (auto _ : state)
    benchmark::DoNotOptimize(text::layout_run(*font, "ORVA PHARMACY", 13, 300, 80, 6 /* TA_CENTER */));
}
BENCHMARK(layout_title_run);

}  // namespace

BENCHMARK_MAIN();
