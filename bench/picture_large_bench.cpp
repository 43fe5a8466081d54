// A bilevel PNG far larger than the page it is drawn into: the loader reads
// it row by row and keeps only the pixels the page shows, so its time
// follows the picture and its memory the page. Beside each, libpng reading
// the same rows alone (the least any decoder of the file can cost).
//
// Counters: file_KB, the PNG's size; peak_rise_MB, how far the process's
// resident memory peaked above where it stood when the benchmark began (the
// kernel's high-water mark, reset through /proc/self/clear_refs);
// whole_decode_MB, what the picture would take decoded whole at 32 bits a
// pixel.
#include <benchmark/benchmark.h>
#include <olectl.h>
#include <png.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <string>
#include <map>
#include <vector>

namespace {

void to_vector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// side x side, 1 bit: black left half, inverted in the top quarter.
const std::vector<uint8_t>& bilevel_png(int side) {
  static std::map<int, std::vector<uint8_t>> made;
  auto found = made.find(side);
  if (found != made.end()) return found->second;
  std::vector<uint8_t>& out = made[side];
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, to_vector, nullptr);
  png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filter(png, 0, PNG_FILTER_UP);
  std::vector<uint8_t> row((side + 7) / 8);
  for (int y = 0; y < side; ++y) {
    std::memset(row.data(), 0, row.size());
    const size_t half = row.size() / 2;
    std::memset(row.data() + (y < side / 4 ? 0 : half), 0xFF, y < side / 4 ? half : row.size() - half);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Resident memory in kB from /proc/self/status: "VmRSS" now, "VmHWM" its
// peak since the last reset_peak().
long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  return -1;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

IPicture* load(const std::vector<uint8_t>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(block, TRUE, &stream);
  IPicture* picture = nullptr;
  OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
  stream->Release();
  return picture;
}

// Call with the resident size taken right after reset_peak().
void report(benchmark::State& state, int side, long resident_before) {
  state.counters["file_KB"] = static_cast<double>(bilevel_png(side).size()) / 1024;
  state.counters["peak_rise_MB"] = static_cast<double>(status_kb("VmHWM") - resident_before) / 1024;
  state.counters["whole_decode_MB"] = static_cast<double>(side) * side * 4 / (1 << 20);
}

void BM_BilevelPngDrawnInto640x480(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& file = bilevel_png(side);
  HDC screen = GetDC(nullptr);
  HDC page = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(page, CreateCompatibleBitmap(screen, 640, 480));
  ReleaseDC(nullptr, screen);
  reset_peak();
  const long before = status_kb("VmRSS");
  for (auto _ : state) {
    IPicture* picture = load(file);
    if (!picture) {
      state.SkipWithError("the PNG did not load");
      break;
    }
    LONG w = 0, h = 0;
    picture->get_Width(&w);
    picture->get_Height(&h);
    picture->Render(page, 0, 0, 640, 480, 0, h, w, -h, nullptr);
    picture->Release();
  }
  report(state, side, before);
  DeleteObject(SelectObject(page, old));
  DeleteDC(page);
}
BENCHMARK(BM_BilevelPngDrawnInto640x480)->Arg(4000)->Arg(11585)->Arg(40000)->Unit(benchmark::kMillisecond);

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

void from_vector(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  std::memcpy(out, r->bytes->data() + r->at, n);
  r->at += n;
}

void BM_BilevelPngRowsReadByLibpngAlone(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& file = bilevel_png(side);
  reset_peak();
  const long before = status_kb("VmRSS");
  std::vector<uint8_t> row((side + 7) / 8);
  for (auto _ : state) {
    Reader reader{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, from_vector);
    png_read_info(png, info);
    for (int y = 0; y < side; ++y) png_read_row(png, row.data(), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(row.data());
  }
  report(state, side, before);
}
BENCHMARK(BM_BilevelPngRowsReadByLibpngAlone)->Arg(4000)->Arg(11585)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
