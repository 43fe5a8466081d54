// Process start to the first frame on the screen: a libbgi program that
// opens a 640x480 window and draws a circle, beside a minimal Xlib program
// doing the same. Each iteration starts the program and waits until the
// circle's top pixel shows on the server, then ends the program. The time is
// wall time; `program_cpu_ms` is the started program's own CPU time (user +
// system, from wait4), while the CPU column is only this poller's. Needs an
// X display:
//   scripts/with-xvfb.sh build/bench/bench/startup_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "x11_access.h"

extern char** environ;

namespace {

// Starts `program`, waits until the frame of window `title` shows a white
// pixel at (100, 50), then ends the program and adds its CPU time to
// `cpu_seconds`. False when it never showed.
bool first_frame(Display* d, const char* program, const char* title, double& cpu_seconds) {
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    bool shown = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shown && std::chrono::steady_clock::now() < end) {
        ::Window frame = x11test::find_window(d, title);
        if (frame) shown = x11test::pixel(d, x11test::client_window(d, frame), 100, 50) == 0xFFFFFF;
        if (!shown) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGKILL);
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    cpu_seconds += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    x11test::wait_until_gone(d, title);
    return shown;
}

void run(benchmark::State& state, const char* program, const char* title) {
    Display* d = x11test::open_display();
    if (!d) {
        state.SkipWithError("no X display");
        return;
    }
    double cpu_seconds = 0;
    for (auto _ : state) {
        if (!first_frame(d, program, title, cpu_seconds)) {
            state.SkipWithError("the frame never showed");
            break;
        }
    }
    state.counters["program_cpu_ms"] =
        benchmark::Counter(cpu_seconds * 1e3, benchmark::Counter::kAvgIterations);
    XCloseDisplay(d);
}

// STARTUP_BGI_PROGRAM names another build of the libbgi program (an older
// library, say) to time side by side with this one.
void BM_first_frame_libbgi(benchmark::State& state) { run(state, STARTUP_BGI, "startup bgi"); }
BENCHMARK(BM_first_frame_libbgi)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_first_frame_libbgi_other_build(benchmark::State& state) {
    const char* other = getenv("STARTUP_BGI_PROGRAM");
    if (!other) {
        state.SkipWithError("STARTUP_BGI_PROGRAM not set");
        return;
    }
    run(state, other, "startup bgi");
}
BENCHMARK(BM_first_frame_libbgi_other_build)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_first_frame_xlib(benchmark::State& state) { run(state, STARTUP_XLIB, "startup xlib"); }
BENCHMARK(BM_first_frame_xlib)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
