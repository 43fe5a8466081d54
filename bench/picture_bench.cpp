// Picture speed, each beside its reference in the same run:
//   readimagefile of a 1920 x 1080 baseline JPEG into 640 x 480, beside
//   libjpeg-turbo decoding the same file at the same scale and a plain
//   resample into the page (the same work);
//   a metafile of 100,000 LineTo records played into 640 x 480, beside the
//   same 100,000 LineTo calls drawn directly.
#include <benchmark/benchmark.h>
#include <olectl.h>
#include <stdio.h>
#include <unistd.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bgi/winbgitypes.h"

namespace {

constexpr int kLines = 100000;

// A photo-like 1920 x 1080 picture: smooth gradients with some grain.
std::vector<uint8_t> make_jpeg() {
  // The pixels are BGRX, matching the libjpeg-turbo input colour space set below. Each channel is
  // a gradient plus grain, clamped to a byte.
  const int w = 1920, h = 1080;
  std::vector<uint8_t> bgrx(static_cast<size_t>(w) * h * 4);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245 + 12345;
      // The grain runs from -8 to 7: the top four bits of the LCG's upper half, shifted down by 8.
      const int grain = static_cast<int>((seed >> 16) & 15) - 8;
      uint8_t* p = &bgrx[(static_cast<size_t>(y) * w + x) * 4];
      // Blue rises across the width: at x = 1919 it is 1919 * 255 / 1920 = 254 before grain.
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / w + grain, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / h + grain, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(((x + y) / 8) % 256 + grain, 0, 255));
      p[3] = 255;
    }
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 4;
  // This must come before jpeg_set_defaults, which chooses its defaults from the input colour
  // space. Four components are needed because the X byte is carried in every pixel.
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  // Passing TRUE keeps the quantization tables within baseline limits, so the file stays baseline.
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = &bgrx[static_cast<size_t>(info.next_scanline) * w * 4];
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  // jpeg_mem_dest allocated this buffer with malloc, and it survives jpeg_destroy_compress. It is
  // copied out, then freed here.
  free(out);
  return bytes;
}

const std::vector<uint8_t>& jpeg_bytes() {
  // The picture is built and compressed once per process; only the first caller pays that cost.
  static const std::vector<uint8_t> bytes = make_jpeg();
  return bytes;
}

const std::string& jpeg_path() {
  static const std::string path = [] {
    // The process id keeps parallel runs from writing the same file. The file is written once, on
    // first use.
    std::string p = "/tmp/picture_bench_" + std::to_string(getpid()) + ".jpg";
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg_bytes().data()), static_cast<std::streamsize>(jpeg_bytes().size()));
    return p;
  }();
  return path;
}

// The same work done plainly: decode at the smallest of libjpeg's n/8 scales
// that still covers 640 x 480 (4/8 here: 960 x 540, as readimagefile picks),
// then a nearest-neighbour resample into a 640 x 480 BGRX page.
void BM_JpegDecodeAtItsScaleAndResampleTo640x480_Plain(benchmark::State& state) {
  const std::vector<uint8_t>& file = jpeg_bytes();
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> page(640 * 480);
  for (auto _ : state) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // BGRX output lets each decoded pixel be read as one uint32 below.
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_denom = 8;
    // For this file the loop gives n = 1: 240 x 135, n = 2: 480 x 270, n = 3: 720 x 405, n = 4:
    // 960 x 540, which stops it. If no scale covered the page, it would end at n = 8, the full
    // size.
    for (unsigned n = 1; n <= 8; ++n) {
      info.scale_num = n;
      jpeg_calc_output_dimensions(&info);
      if (info.output_width >= 640 && info.output_height >= 480) break;
    }
    jpeg_start_decompress(&info);
    const size_t w = info.output_width, h = info.output_height;
    pixels.resize(w * h * 4);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = &pixels[static_cast<size_t>(info.output_scanline) * w * 4];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    const auto* source = reinterpret_cast<const uint32_t*>(pixels.data());
    for (size_t y = 0; y < 480; ++y) {
      // Source rows are picked by truncation: y = 479 maps to row 479 * 540 / 480 = 538, and x =
      // 639 to column 958.
      const uint32_t* from = source + (y * h / 480) * w;
      // The mask clears the X byte, so page pixels are 0x00RRGGBB.
      for (size_t x = 0; x < 640; ++x) page[y * 640 + x] = from[x * w / 640] & 0x00FFFFFF;
    }
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_JpegDecodeAtItsScaleAndResampleTo640x480_Plain)->Unit(benchmark::kMillisecond);

void BM_ReadImageFileJpegInto640x480(benchmark::State& state) {
  // Google Benchmark may call this function several times, so the window is opened only on the
  // first call.
  static bool opened = false;
  if (!opened) {
    initwindow(640, 480, "picture bench");
    opened = true;
  }
  const std::string& path = jpeg_path();
  for (auto _ : state) readimagefile(path.c_str(), 0, 0, 639, 479);
}
BENCHMARK(BM_ReadImageFileJpegInto640x480)->Unit(benchmark::kMillisecond);

// The page is a 640 x 480 memory DC with a screen-compatible bitmap. The destructor selects the
// old object back in so that the bitmap can be deleted.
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

// The ends stay inside the page: i = 1 gives (37, 91), and i = 20 gives (740 % 640, 1820 % 480) =
// (100, 380).
POINT line_end(int i) { return POINT{(i * 37) % 640, (i * 91) % 480}; }

// Values are written little-endian, the byte order of EMF records.
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// An EMF of one MoveTo and kLines LineTo records, frame 640 x 480 pixels at
// 96 dpi (the device is given as 96 pixels per 25.4 mm).
std::vector<uint8_t> line_metafile() {
  std::vector<uint8_t> b;
  // The frame is in 0.01 mm units: 640 pixels at 96 dpi is 640 / 96 * 2540 = 16933. The nBytes
  // field is left 0 here and patched below.
  const uint32_t header[] = {1, 88, 0, 0, 639, 479, 0, 0, 16933, 12700, 0x464D4520, 0x10000, 0, 0, 1, 0, 0, 0,
                             960, 960, 254, 254};
  for (uint32_t v : header) put32(b, v);
  // EMR_MOVETOEX to (0, 0); each EMR_LINETO record that follows is 16 bytes.
  put32(b, 27), put32(b, 16), put32(b, 0), put32(b, 0);
  for (int i = 0; i < kLines; ++i) {
    POINT p = line_end(i);
    put32(b, 54), put32(b, 16), put32(b, static_cast<uint32_t>(p.x)), put32(b, static_cast<uint32_t>(p.y));
  }
  // EMR_EOF with no palette entries.
  put32(b, 14), put32(b, 20), put32(b, 0), put32(b, 16), put32(b, 20);
  // The total is 88 + 16 + 16 * 100000 + 20 = 1,600,124 bytes, stored at byte 48, the header's
  // nBytes.
  const uint32_t total = static_cast<uint32_t>(b.size());
  std::memcpy(&b[48], &total, 4);  // nBytes
  return b;
}

// The stream is created with TRUE, so releasing it frees the global block. This returns null if
// OleLoadPicture fails, and the caller must Release a returned picture.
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

void BM_MetafileOf100kLineToPlayed(benchmark::State& state) {
  Page page;
  IPicture* picture = load(line_metafile());
  if (!picture) {
    state.SkipWithError("the metafile did not load");
    return;
  }
  LONG w = 0, h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  // The source is given from y = h with height -h to flip the picture's upward y axis into the
  // page's downward rows.
  for (auto _ : state) picture->Render(page.dc, 0, 0, 640, 480, 0, h, w, -h, nullptr);
  picture->Release();
  // Counting lines as items puts this and the direct benchmark on the same per-line rate.
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MetafileOf100kLineToPlayed)->Unit(benchmark::kMillisecond);

void BM_100kLineToDirect(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    // Each pass restarts at the origin, as the metafile's MoveTo does, so both draw the same
    // segments.
    MoveToEx(page.dc, 0, 0, nullptr);
    for (int i = 0; i < kLines; ++i) {
      POINT p = line_end(i);
      LineTo(page.dc, p.x, p.y);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_100kLineToDirect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
