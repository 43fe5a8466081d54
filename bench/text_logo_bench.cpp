// The splash logo drawn whole (everything between opening the window and
// waiting for the key; target under 20 ms) and textwidth of 20 characters
// once their glyphs are known (target under 5 us). Needs an X display.
#include <benchmark/benchmark.h>

#include <bgi/graphics.h>

#include "outside/logo.h"

namespace {

bool open_window() {
    static int window = initwindow(600, 650, "logo benchmark", 0, 0, false, false);
    return window >= 0;
}

void logo_whole(benchmark::State& state) {
    if (!open_window()) return state.SkipWithError("no X display");
    for (auto _ : state) drawGraphicsLogo();
}
BENCHMARK(logo_whole)->Unit(benchmark::kMillisecond);

void textwidth_20_chars(benchmark::State& state) {
    if (!open_window()) return state.SkipWithError("no X display");
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 3);
    const char* text = "SCIENCE & WELLNESS!!";
    textwidth(text);
    for (auto _ : state) benchmark::DoNotOptimize(textwidth(text));
}
BENCHMARK(textwidth_20_chars);

}  // namespace

BENCHMARK_MAIN();
