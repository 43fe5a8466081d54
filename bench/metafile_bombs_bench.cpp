// Metafiles whose cost lies in their points, played into a 640 x 480 page
// through the picture loader as a program meets them:
//   an EMF of one 250,000-point polyline (1 MB),
//   a WMF of one 65,535-point polyline (262 KB),
//   a WMF of 1,000 rings of 1,000 points each, filled and outlined (4 MB),
//   a WMF of 100,000 page-sized rectangles (the work budget's case),
//   an EMF of 40,000 clip changes, each followed by a pixel, so each clip
//   region (up to some sixty rectangles) has to be built (1.7 MB),
//   an EMF selecting one 512 x 512 pattern brush 40,000 times (1.5 MB).
// Besides the time, each reports peak_MB: how far the process's peak
// resident size rose above where it stood before the picture was played.
#include <benchmark/benchmark.h>
#include <olectl.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}

// The same points every run.
struct Random {
  uint32_t seed = 20261213;
  int below(int n) {
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  }
};

// Frame 640 x 480 pixels at 96 dpi.
Bytes emf_polyline(int points) {
  Bytes b;
  const uint32_t header[] = {1, 88, 0, 0, 639, 479, 0, 0, 16933, 12700, 0x464D4520, 0x10000, 0, 0, 1, 0, 0, 0,
                             960, 960, 254, 254};
  for (uint32_t v : header) put32(b, v);
  Random r;
  put32(b, 87);  // EMR_POLYLINE16
  put32(b, static_cast<uint32_t>(28 + 4 * points));
  put32(b, 0), put32(b, 0), put32(b, 639), put32(b, 479);
  put32(b, static_cast<uint32_t>(points));
  for (int i = 0; i < points; ++i) put16(b, static_cast<uint16_t>(r.below(640))), put16(b, static_cast<uint16_t>(r.below(480)));
  put32(b, 14), put32(b, 20), put32(b, 0), put32(b, 16), put32(b, 20);
  const uint32_t total = static_cast<uint32_t>(b.size());
  std::memcpy(&b[48], &total, 4);  // nBytes
  return b;
}

// A placeable WMF, bounding box 640 x 480 at 96 units per inch.
Bytes wmf_start() {
  Bytes b;
  put32(b, 0x9AC6CDD7);
  put16(b, 0), put16(b, 0), put16(b, 0), put16(b, 640), put16(b, 480), put16(b, 96), put32(b, 0);
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(b[i] | b[i + 1] << 8);
  put16(b, sum);
  put16(b, 1), put16(b, 9), put16(b, 0x300), put32(b, 0), put16(b, 0), put32(b, 0), put16(b, 0);
  return b;
}
Bytes wmf_finish(Bytes b) {
  put32(b, 3), put16(b, 0);  // META_EOF
  return b;
}

Bytes wmf_polyline(int points) {
  Bytes b = wmf_start();
  Random r;
  put32(b, static_cast<uint32_t>(3 + 1 + 2 * points));
  put16(b, 0x0325);  // META_POLYLINE
  put16(b, static_cast<uint16_t>(points));
  for (int i = 0; i < points; ++i) put16(b, static_cast<uint16_t>(r.below(640))), put16(b, static_cast<uint16_t>(r.below(480)));
  return wmf_finish(std::move(b));
}

// Circles of random centre and radius, all in one META_POLYPOLYGON.
Bytes wmf_rings(int rings, int points) {
  Bytes b = wmf_start();
  Random r;
  put32(b, static_cast<uint32_t>(3 + 1 + rings + 2 * rings * points));
  put16(b, 0x0538);  // META_POLYPOLYGON
  put16(b, static_cast<uint16_t>(rings));
  for (int i = 0; i < rings; ++i) put16(b, static_cast<uint16_t>(points));
  for (int i = 0; i < rings; ++i) {
    const int cx = r.below(640), cy = r.below(480), radius = 10 + r.below(230);
    for (int k = 0; k < points; ++k) {
      const double a = 2 * M_PI * k / points;
      put16(b, static_cast<uint16_t>(std::lround(cx + radius * std::cos(a))));
      put16(b, static_cast<uint16_t>(std::lround(cy + radius * std::sin(a))));
    }
  }
  return wmf_finish(std::move(b));
}

Bytes wmf_rectangles(int count) {
  Bytes b = wmf_start();
  for (int i = 0; i < count; ++i) {
    put32(b, 7), put16(b, 0x041B);  // META_RECTANGLE: bottom, right, top, left
    put16(b, static_cast<uint16_t>(480 - i % 7)), put16(b, static_cast<uint16_t>(640 - i % 5)), put16(b, 0), put16(b, 0);
  }
  return wmf_finish(std::move(b));
}

Bytes emf_clips(int count) {
  Bytes b;
  const uint32_t header[] = {1, 88, 0, 0, 639, 479, 0, 0, 16933, 12700, 0x464D4520, 0x10000, 0, 0, 1, 0, 0, 0,
                             960, 960, 254, 254};
  for (uint32_t v : header) put32(b, v);
  for (int i = 0; i < count; ++i) {
    if (i % 60 == 0) put32(b, 75), put32(b, 16), put32(b, 0), put32(b, 5);  // EMR_EXTSELECTCLIPRGN: no clip
    put32(b, 29), put32(b, 24);  // EMR_EXCLUDECLIPRECT: a hole more
    const uint32_t x = static_cast<uint32_t>((i % 60) * 10), y = static_cast<uint32_t>((i % 7) * 60);
    put32(b, x), put32(b, y), put32(b, x + 5), put32(b, y + 5);
    put32(b, 15), put32(b, 20), put32(b, 1), put32(b, 1), put32(b, 0);  // EMR_SETPIXELV: the clip is needed
  }
  put32(b, 14), put32(b, 20), put32(b, 0), put32(b, 16), put32(b, 20);
  const uint32_t total = static_cast<uint32_t>(b.size());
  std::memcpy(&b[48], &total, 4);
  return b;
}

Bytes emf_pattern_selects(int count) {
  Bytes b;
  const uint32_t header[] = {1, 88, 0, 0, 639, 479, 0, 0, 16933, 12700, 0x464D4520, 0x10000, 0, 0, 3, 0, 0, 0,
                             960, 960, 254, 254};
  for (uint32_t v : header) put32(b, v);
  const uint32_t side = 512, bits = side * side * 4;  // EMR_CREATEDIBPATTERNBRUSHPT, object 1
  put32(b, 94), put32(b, 32 + 40 + bits), put32(b, 1), put32(b, 0), put32(b, 32), put32(b, 40), put32(b, 72), put32(b, bits);
  put32(b, 40), put32(b, side), put32(b, side), put16(b, 1), put16(b, 32), put32(b, 0), put32(b, bits), put32(b, 0),
      put32(b, 0), put32(b, 0), put32(b, 0);
  for (uint32_t i = 0; i < bits; ++i) b.push_back(static_cast<uint8_t>(i * 7));
  for (int i = 0; i < count; ++i) {
    put32(b, 37), put32(b, 12), put32(b, 1);  // EMR_SELECTOBJECT: the pattern brush
  }
  put32(b, 14), put32(b, 20), put32(b, 0), put32(b, 16), put32(b, 20);
  const uint32_t total = static_cast<uint32_t>(b.size());
  std::memcpy(&b[48], &total, 4);
  return b;
}

IPicture* load(const Bytes& bytes) {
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

struct Page {
  HDC dc;
  HGDIOBJ old;
  Page() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    old = SelectObject(dc, CreateCompatibleBitmap(screen, 640, 480));
    ReleaseDC(nullptr, screen);
  }
  ~Page() {
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
  }
};

// Kilobytes in /proc/self/status's line `key`.
long status_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

void play(benchmark::State& state, const Bytes& bytes) {
  Page page;
  IPicture* picture = load(bytes);
  if (!picture) {
    state.SkipWithError("the metafile did not load");
    return;
  }
  LONG w = 0, h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  double peak_mb = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the present size
    const long before = status_kb("VmRSS:");
    picture->Render(page.dc, 0, 0, 640, 480, 0, h, w, -h, nullptr);
    peak_mb = std::max(peak_mb, (status_kb("VmHWM:") - before) / 1024.0);
  }
  picture->Release();
  state.counters["peak_MB"] = peak_mb;
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
}

void BM_EmfPolylineOf250kPoints(benchmark::State& state) { play(state, emf_polyline(250000)); }
BENCHMARK(BM_EmfPolylineOf250kPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WmfPolylineOf65kPoints(benchmark::State& state) { play(state, wmf_polyline(65535)); }
BENCHMARK(BM_WmfPolylineOf65kPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WmfOf1000RingsOf1000Points(benchmark::State& state) { play(state, wmf_rings(1000, 1000)); }
BENCHMARK(BM_WmfOf1000RingsOf1000Points)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WmfOf100kPageRectangles(benchmark::State& state) { play(state, wmf_rectangles(100000)); }
BENCHMARK(BM_WmfOf100kPageRectangles)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EmfOf40kClipChangesDrawnThrough(benchmark::State& state) { play(state, emf_clips(40000)); }
BENCHMARK(BM_EmfOf40kClipChangesDrawnThrough)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EmfOf40kSelectsOfA512PatternBrush(benchmark::State& state) { play(state, emf_pattern_selects(40000)); }
BENCHMARK(BM_EmfOf40kSelectsOfA512PatternBrush)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
