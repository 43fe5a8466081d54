// GIF through giflib: the first image only (an animation shows its first
// frame), interlaced or not, with its transparent colour. The picture is the
// logical screen; what the first image does not cover is transparent. Rows
// go to a RowSink one by one, so a large screen or image costs one row and
// the destination.
#include <algorithm>
#include <cstring>

#include "libs/picture_libraries.h"
#include "picture/raster_image.h"
#include "picture/sampled_rows.h"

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

// The file opened up to its first image's pixels.
struct FirstImage {
  Reader reader;
  GifFileType* gif = nullptr;
  int transparent = NO_TRANSPARENT_COLOR;
  PictureFacts facts;

  explicit FirstImage(Bytes file) : reader{file} {}
  ~FirstImage() {
    int error;
    if (gif) libs::gif().DGifCloseFile(gif, &error);
  }

  bool open() {
    if (!libs::gif_library()) return false;
    int error = 0;
    gif = libs::gif().DGifOpen(&reader, read_from_memory, &error);
    if (!gif) return false;
    for (;;) {
      GifRecordType type;
      if (libs::gif().DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
      if (type == TERMINATE_RECORD_TYPE) return false;  // no image at all
      if (type == EXTENSION_RECORD_TYPE) {
        int code;
        GifByteType* block;
        if (libs::gif().DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
        while (block) {
          if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
            GraphicsControlBlock gcb;
            if (libs::gif().DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
          }
          if (libs::gif().DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        }
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) continue;
      if (libs::gif().DGifGetImageDesc(gif) == GIF_ERROR) return false;
      break;
    }
    const GifImageDesc& d = gif->Image;
    if (!(d.ColorMap ? d.ColorMap : gif->SColorMap) || d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0)
      return false;
    // A frame bigger than the screen it sits on widens the picture.
    facts.width = std::max<int64_t>(gif->SWidth, int64_t{d.Left} + d.Width);
    facts.height = std::max<int64_t>(gif->SHeight, int64_t{d.Top} + d.Height);
    facts.interlaced = d.Interlace;
    facts.may_be_transparent = transparent >= 0 || d.Left > 0 || d.Top > 0 || d.Width < facts.width ||
                               d.Height < facts.height;
    return true;
  }
};

}  // namespace

bool read_gif_facts(Bytes file, PictureFacts& facts) {
  FirstImage image(file);
  if (!image.open()) return false;
  facts = image.facts;
  return true;
}

bool decode_gif_rows(Bytes file, RowSink& sink) {
  FirstImage image(file);
  if (!image.open()) return false;
  GifFileType* gif = image.gif;
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    if (i < map->ColorCount)
      colours[i] = bgra(map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red);
    else
      colours[i] = kOpaqueBlack;  // an index past the table: black, as most viewers show it
  }
  if (image.transparent >= 0 && image.transparent < 256) colours[image.transparent] = kClear;

  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  auto take = [&](int row) {
    // every row is decoded (LZW runs on), only those shown are kept
    if (libs::gif().DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return false;
    const int64_t y = int64_t{d.Top} + row;
    if (sink.wants(y)) sink.row(y, d.Left, 1, d.Width, [&](int64_t k) { return colours[line[static_cast<size_t>(k)]]; });
    return true;
  };
  // A file cut short inside the image keeps the rows that arrived.
  if (d.Interlace) {
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < d.Height; row += kStep[pass])
        if (!take(row)) return true;
  } else {
    for (int row = 0; row < d.Height; ++row)
      if (!take(row)) return true;
  }
  return true;
}

}  // namespace picture
