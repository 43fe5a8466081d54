// GIF through giflib: the first image only (an animation shows its first
// frame), interlaced or not, with its transparent colour. The picture is the
// logical screen; what the first image does not cover is transparent.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "picture/raster_image.h"

namespace picture {
namespace {

struct Reader {
  Bytes data;
  size_t at = 0;
};

int read_from_memory(GifFileType* gif, GifByteType* buffer, int wanted) {
  auto* r = static_cast<Reader*>(gif->UserData);
  size_t n = std::min<size_t>(wanted > 0 ? static_cast<size_t>(wanted) : 0, r->data.size() - r->at);
  std::memcpy(buffer, r->data.data() + r->at, n);
  r->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error;
    if (gif) DGifCloseFile(gif, &error);
  }
};

}  // namespace

bool decode_gif(Bytes file, RasterImage& out) {
  Reader reader{file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, read_from_memory, &error);
  if (!gif) return false;
  GifCloser closer{gif};

  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;  // no image at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      while (block) {
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
          GraphicsControlBlock gcb;
          if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
        }
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    break;
  }

  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0) return false;
  // A frame bigger than the screen it sits on widens the picture.
  int64_t width = std::max<int64_t>(gif->SWidth, int64_t{d.Left} + d.Width);
  int64_t height = std::max<int64_t>(gif->SHeight, int64_t{d.Top} + d.Height);
  if (!out.allocate(width, height, file.size(), kClear)) return false;
  if (static_cast<uint64_t>(d.Width) * static_cast<uint64_t>(d.Height) > plausible_pixels(file.size())) return false;

  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    if (i < map->ColorCount)
      colours[i] = bgra(map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red);
    else
      colours[i] = kOpaqueBlack;  // an index past the table: black, as most viewers show it
  }
  if (transparent >= 0 && transparent < 256) colours[transparent] = kClear;

  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  auto store = [&](int row) {
    uint32_t* dst = out.row(d.Top + row) + d.Left;
    for (int x = 0; x < d.Width; ++x) dst[x] = colours[line[static_cast<size_t>(x)]];
  };
  // A file cut short inside the image keeps the rows that arrived.
  if (d.Interlace) {
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < d.Height; row += kStep[pass]) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) goto done;
        store(row);
      }
  } else {
    for (int row = 0; row < d.Height; ++row) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) goto done;
      store(row);
    }
  }
done:
  out.note_transparency();
  return true;
}

}  // namespace picture
