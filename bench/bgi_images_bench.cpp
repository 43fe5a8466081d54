// getimage + putimage of a whole 640x480 page beside one memcpy of the page
// (the pair copies the page twice: the block can at best cost two memcpys),
// with refreshing off and on the shown page (there the window thread's
// repaint is counted too: process CPU); and writeimagefile of the page
// beside writing a file of the same size with one write().
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bgi/winbgitypes.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kPageBytes = size_t{kWidth} * kHeight * 4;
constexpr size_t kBmpBytes = 54 + size_t{kWidth} * kHeight * 3;

void open_window() {
    static bool opened = false;
    if (!opened) {
        initwindow(kWidth, kHeight, "images bench");
        setfillstyle(SOLID_FILL, LIGHTGREEN);
        bar(10, 10, 300, 200);
        opened = true;
    }
}

std::string bench_file() { return "/tmp/bgi_images_bench_" + std::to_string(getpid()) + ".bmp"; }

void BM_PageMemcpy(benchmark::State& state) {
    std::vector<char> from(kPageBytes, 1), to(kPageBytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), kPageBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageMemcpy)->Unit(benchmark::kMicrosecond);

void get_and_put_whole_page(benchmark::State& state, bool refreshing) {
    open_window();
    setrefreshingbgi(refreshing);
    std::vector<char> block(imagesize(0, 0, kWidth - 1, kHeight - 1));
    for (auto _ : state) {
        getimage(0, 0, kWidth - 1, kHeight - 1, block.data());
        putimage(0, 0, block.data(), COPY_PUT);
    }
    setrefreshingbgi(true);
}

void BM_GetimagePutimage_RefreshingOff(benchmark::State& state) { get_and_put_whole_page(state, false); }
BENCHMARK(BM_GetimagePutimage_RefreshingOff)->Unit(benchmark::kMicrosecond);

void BM_GetimagePutimage_ShownPage_ProcessCpu(benchmark::State& state) { get_and_put_whole_page(state, true); }
BENCHMARK(BM_GetimagePutimage_ShownPage_ProcessCpu)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_OneWriteOfTheFile(benchmark::State& state) {
    const std::string path = bench_file();
    std::vector<char> bytes(kBmpBytes, 7);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write");
        close(fd);
    }
    unlink(path.c_str());
}
BENCHMARK(BM_OneWriteOfTheFile)->Unit(benchmark::kMicrosecond);

void BM_WriteImageFile(benchmark::State& state) {
    open_window();
    const std::string path = bench_file();
    for (auto _ : state) writeimagefile(path.c_str(), 0, 0, kWidth - 1, kHeight - 1);
    unlink(path.c_str());
}
BENCHMARK(BM_WriteImageFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
