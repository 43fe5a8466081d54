// Headless runs. BM_headless_first_frame_cpu starts a libbgi program (open a
// window, draw a circle, wait for a key) with BGI_HEADLESS=1 and no key
// script: it writes its first frame at the wait and ends; the time reported
// is the child's CPU time (user + system). BM_libbgi_program_start_cpu is the
// same program linked alike that ends at once: the part no backend can save.
// The *_baseline ones run an earlier build's programs beside these. The frame
// benchmarks write the same 1,000 animation pages as PNG files: with the
// headless backend's frame writer (a palette PNG, 4 bits a pixel for these
// five colours, fastest deflate), and with libpng's encoder at its default
// settings (RGB rows); bytes_per_frame gives the files' sizes.
#include <benchmark/benchmark.h>
#include <png.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "user/headless_frames.h"

extern char** environ;

namespace {

std::filesystem::path scratch_folder(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("headless-bench-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The child's CPU time (user + system) from start to end, as the time of each
// iteration; `expect_frame`: it must have written its first frame.
void child_cpu(benchmark::State& state, const char* program, bool expect_frame) {
  auto frames = scratch_folder("first");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0 && std::string(*e).rfind("BGI_", 0) != 0) env.emplace_back(*e);
  env.push_back("BGI_HEADLESS=1");
  env.push_back("BGI_FRAMES=" + frames.string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, program, &quiet, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status;
    rusage usage;
    wait4(pid, &status, 0, &usage);
    // Status 3: it waited for a key after writing its frame, as meant.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 3 ||
        std::filesystem::exists(frames / "frame-00001.png") != expect_frame) {
      state.SkipWithError("the program did not write its first frame and end with status 3");
      break;
    }
    std::filesystem::remove(frames / "frame-00001.png");
    double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.SetIterationTime(cpu);
  }
  posix_spawn_file_actions_destroy(&quiet);
  std::filesystem::remove_all(frames);
}
void BM_headless_first_frame_cpu(benchmark::State& state) { child_cpu(state, STARTUP_BGI, true); }
BENCHMARK(BM_headless_first_frame_cpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The same program from an earlier build (HEADLESS_BENCH_BASELINE=path), so a
// change to start-up is measured side by side in one run.
void BM_headless_first_frame_cpu_baseline(benchmark::State& state) {
  const char* program = std::getenv("HEADLESS_BENCH_BASELINE");
  if (!program || !*program) {
    state.SkipWithError("HEADLESS_BENCH_BASELINE names no earlier build of startup_first_frame_bgi");
    return;
  }
  child_cpu(state, program, true);
}
BENCHMARK(BM_headless_first_frame_cpu_baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_libbgi_program_start_cpu(benchmark::State& state) { child_cpu(state, STARTUP_NOTHING, false); }
BENCHMARK(BM_libbgi_program_start_cpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The same from an earlier build (HEADLESS_BENCH_BASELINE_START=path of its
// startup_nothing_bgi): what loading the program alone gained.
void BM_libbgi_program_start_cpu_baseline(benchmark::State& state) {
  const char* program = std::getenv("HEADLESS_BENCH_BASELINE_START");
  if (!program || !*program) {
    state.SkipWithError("HEADLESS_BENCH_BASELINE_START names no earlier build of startup_nothing_bgi");
    return;
  }
  child_cpu(state, program, false);
}
BENCHMARK(BM_libbgi_program_start_cpu_baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

constexpr int kWidth = 640, kHeight = 480, kFrames = 1000;

// An animation as a BGI program draws one: a plain background, a grid, a
// bouncing ball and a bar that grows, in the 16 colours. Pixels B, G, R, X.
const std::vector<std::vector<uint32_t>>& animation() {
  static const auto pages = [] {
    std::vector<std::vector<uint32_t>> all(kFrames, std::vector<uint32_t>(kWidth * kHeight));
    for (int f = 0; f < kFrames; ++f) {
      auto& p = all[f];
      const int bx = 320 + static_cast<int>(250 * std::sin(f * 0.05)), by = 240 + static_cast<int>(180 * std::cos(f * 0.07));
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          uint32_t c = 0x000080;  // BLUE
          if (x % 40 == 0 || y % 40 == 0) c = 0x808080;
          if ((x - bx) * (x - bx) + (y - by) * (y - by) < 30 * 30) c = 0x00FFFF;  // YELLOW, as B,G,R
          if (y > 450 && x < (f * kWidth) / kFrames) c = 0x008000;
          p[y * kWidth + x] = c;
        }
      }
    }
    return all;
  }();
  return pages;
}

void BM_frames_headless_writer(benchmark::State& state) {
  const auto& pages = animation();
  auto dir = scratch_folder("ours");
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      std::string error;
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05d.png", f + 1);
      const user::headless::FrameRows rows{pages[f].data(), kWidth, kHeight, 0, kHeight};
      if (!user::headless::write_png_bgrx((dir / name).string(), rows, &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
    }
  }
  state.counters["bytes_per_frame"] = static_cast<double>(std::filesystem::file_size(dir / "frame-00500.png"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_frames_headless_writer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void write_libpng_default(const std::string& path, const uint32_t* pixels) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + y * kWidth));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void BM_frames_libpng_defaults(benchmark::State& state) {
  const auto& pages = animation();
  auto dir = scratch_folder("libpng");
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05d.png", f + 1);
      write_libpng_default((dir / name).string(), pages[f].data());
    }
  }
  state.counters["bytes_per_frame"] = static_cast<double>(std::filesystem::file_size(dir / "frame-00500.png"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_frames_libpng_defaults)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
