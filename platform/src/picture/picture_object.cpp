// OleLoadPicture and the picture object behind IPicture.
//
// Loading reads the whole file from the stream, recognises it by its first
// bytes and checks it: a BMP or icon is decoded at once; a PNG or GIF only
// has its headers read, and is decoded at every Render row by row into the
// destination, keeping only the pixels it shows; a JPEG only has its header
// read, and is decoded at the first Render at the smallest scale that still
// fills the destination, then turned upright; a metafile keeps its bytes and
// plays them at every Render.
#include <olectl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "picture/decode_jpeg.h"
#include "picture/metafile.h"
#include "picture/raster_image.h"
#include "picture/render_raster.h"
#include "picture/sampled_rows.h"

extern "C" const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace picture {
namespace {

enum class Format { Bmp, Gif, Png, Jpeg, Icon, Emf, Wmf };

// Screen resolution that pixel sizes convert with: 96 dots per inch, the
// usual desktop setting, so a 96-pixel picture is 2540 HIMETRIC wide.
constexpr LONG kDotsPerInch = 96;
LONG himetric_of_pixels(int64_t pixels) { return static_cast<LONG>((pixels * 2540 + kDotsPerInch / 2) / kDotsPerInch); }

std::optional<Format> recognise(Bytes b) {
  auto starts = [&](std::initializer_list<uint8_t> magic) {
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
  };
  if (starts({'B', 'M'})) return Format::Bmp;
  if (starts({'G', 'I', 'F', '8'})) return Format::Gif;
  if (starts({0x89, 'P', 'N', 'G'})) return Format::Png;
  if (starts({0xFF, 0xD8, 0xFF})) return Format::Jpeg;
  if (starts({0, 0, 1, 0})) return Format::Icon;
  if (starts({1, 0, 0, 0}) && b.size() >= 44 && le32(b, 40) == 0x464D4520) return Format::Emf;  // " EMF"
  if (starts({0xD7, 0xCD, 0xC6, 0x9A})) return Format::Wmf;                                  // placeable
  if (b.size() >= 18 && (le16(b, 0) == 1 || le16(b, 0) == 2) && le16(b, 2) == 9) return Format::Wmf;
  return std::nullopt;
}

class Picture final : public IPicture {
 public:
  Picture(Format format, std::vector<uint8_t> bytes) : format_(format), bytes_(std::move(bytes)) {}

  // Decodes or checks the file; false refuses it.
  bool load() {
    Bytes b(bytes_);
    switch (format_) {
      case Format::Bmp:
        return take(decode_bmp_file(b, image_));
      case Format::Gif:
      case Format::Png: {
        PictureFacts facts;
        if (!(format_ == Format::Png ? read_png_facts(b, facts) : read_gif_facts(b, facts))) return false;
        pixel_width_ = facts.width;
        pixel_height_ = facts.height;
        streamed_transparency_ = facts.may_be_transparent;
        set_size_from_pixels();
        return true;
      }
      case Format::Icon:
        return take(decode_ico_file(b, image_));
      case Format::Jpeg: {
        int w, h;
        if (!read_jpeg_size(b, w, h)) return false;
        pixel_width_ = w;
        pixel_height_ = h;
        set_size_from_pixels();
        return true;
      }
      case Format::Emf:
      case Format::Wmf:
        if (!(format_ == Format::Emf ? read_emf_frame(b, frame_) : read_wmf_frame(b, frame_))) return false;
        width_ = frame_.himetric_width;
        height_ = frame_.himetric_height;
        return width_ > 0 && height_ > 0;
    }
    return false;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPicture) {
      *out = static_cast<IPicture*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // No GDI handle stands behind the picture: it draws itself in Render.
  HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) override {
    if (!handle) return E_POINTER;
    *handle = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) override {
    if (!palette) return E_POINTER;
    *palette = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) override {
    if (!type) return E_POINTER;
    switch (format_) {
      case Format::Icon:
        *type = PICTYPE_ICON;
        break;
      case Format::Emf:
        *type = PICTYPE_ENHMETAFILE;
        break;
      case Format::Wmf:
        *type = PICTYPE_METAFILE;
        break;
      default:
        *type = PICTYPE_BITMAP;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) override {
    if (!width) return E_POINTER;
    *width = width_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) override {
    if (!height) return E_POINTER;
    *height = height_;
    return S_OK;
  }

  // The source rectangle is in HIMETRIC with y growing upwards from the
  // picture's bottom edge: (0, height, width, -height) is the whole picture
  // upright, (0, 0, width, height) the whole picture upside down.
  HRESULT STDMETHODCALLTYPE Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                                   OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                                   LPCRECT) override {
    if (!dc) return E_INVALIDARG;
    if (format_ == Format::Emf || format_ == Format::Wmf) return render_metafile(dc, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc);
    if (format_ == Format::Png || format_ == Format::Gif) return render_streamed(dc, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc);
    if (format_ == Format::Jpeg && !decode_jpeg_for(cx, cy, cxSrc, cySrc)) return E_FAIL;
    return render_raster(image_, dc, x, y, cx, cy, source_in_pixels(image_.width, image_.height, xSrc, ySrc, cxSrc, cySrc))
               ? S_OK
               : E_INVALIDARG;
  }

  HRESULT STDMETHODCALLTYPE set_hPal(OLE_HANDLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CurDC(HDC* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;  // never selected into a DC
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SelectPicture(HDC, HDC*, OLE_HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_KeepOriginalFormat(BOOL* keep) override {
    if (!keep) return E_POINTER;
    *keep = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_KeepOriginalFormat(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PictureChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SaveAsFile(LPSTREAM stream, BOOL, LONG* size) override {
    if (!stream) return E_POINTER;
    ULONG written = 0;
    HRESULT hr = stream->Write(bytes_.data(), static_cast<ULONG>(bytes_.size()), &written);
    if (size) *size = static_cast<LONG>(written);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* attributes) override {
    if (!attributes) return E_POINTER;
    *attributes = 0;
    if (format_ == Format::Emf || format_ == Format::Wmf) *attributes = PICTURE_SCALABLE | PICTURE_TRANSPARENT;
    if (format_ == Format::Icon || image_.has_transparency || streamed_transparency_) *attributes |= PICTURE_TRANSPARENT;
    return S_OK;
  }

 private:
  bool take(bool decoded) {
    if (!decoded) return false;
    pixel_width_ = image_.width;
    pixel_height_ = image_.height;
    set_size_from_pixels();
    return true;
  }
  void set_size_from_pixels() {
    width_ = himetric_of_pixels(pixel_width_);
    height_ = himetric_of_pixels(pixel_height_);
  }

  // The HIMETRIC source rectangle (y up from the bottom edge) in pixels of
  // a picture decoded at w x h.
  SourceRect source_in_pixels(int64_t w, int64_t h, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc) const {
    return SourceRect{int64_t{xSrc} * w / width_, (int64_t{height_} - ySrc) * h / height_, int64_t{cxSrc} * w / width_,
                      -int64_t{cySrc} * h / height_};
  }

  // Pixels never decoded (a file cut short) leave the destination showing,
  // as transparent ones do.
  HRESULT render_streamed(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc) {
    RenderPlan plan;
    if (!plan_render(dc, pixel_width_, pixel_height_, x, y, cx, cy,
                     source_in_pixels(pixel_width_, pixel_height_, xSrc, ySrc, cxSrc, cySrc), plan))
      return E_INVALIDARG;
    const bool drawn = draw_plan(dc, plan, true, SRCCOPY, [&](uint32_t* pixels) {
      RowSink sink(plan.sampling, pixels, true);
      if (format_ == Format::Png)
        decode_png_rows(Bytes(bytes_), sink);
      else
        decode_gif_rows(Bytes(bytes_), sink);
    });
    return drawn ? S_OK : E_INVALIDARG;
  }

  // Keeps the decoded picture while later renders need no more pixels.
  bool decode_jpeg_for(LONG cx, LONG cy, LONG cxSrc, LONG cySrc) {
    auto needed = [](LONG dest, LONG src, LONG full, int64_t pixels) -> int64_t {
      if (src == 0) return 1;
      int64_t n = (std::abs(int64_t{dest}) * full + std::abs(int64_t{src}) - 1) / std::abs(int64_t{src});
      return std::min<int64_t>(n, pixels);  // never more than the picture has
    };
    int64_t want_w = needed(cx, cxSrc, width_, pixel_width_), want_h = needed(cy, cySrc, height_, pixel_height_);
    if (!image_.pixels.empty() && image_.width >= want_w && image_.height >= want_h) return true;
    RasterImage fresh;
    if (!decode_jpeg(Bytes(bytes_), static_cast<int>(want_w), static_cast<int>(want_h), fresh)) return false;
    image_ = std::move(fresh);
    return true;
  }

  HRESULT render_metafile(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc) {
    RECT probe;
    if (GetClipBox(dc, &probe) == ERROR) return E_INVALIDARG;
    if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return S_OK;
    // Where the whole frame would land so that the source part fills the
    // destination: scale and offset per axis, y measured from the top.
    const double sx = double(cx) / cxSrc, sy = double(cy) / -cySrc;
    const double fx = x - xSrc * sx, fy = y - (height_ - ySrc) * sy;
    const double fw = width_ * sx, fh = height_ * sy;
    // Only the destination rectangle may be drawn on.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool had_clip = GetClipRgn(dc, saved) == 1;
    POINT corners[2] = {{x, y}, {x + cx, y + cy}};
    LPtoDP(dc, corners, 2);
    HRGN area = CreateRectRgn(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                              std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y));
    if (had_clip) CombineRgn(area, area, saved, RGN_AND);
    SelectClipRgn(dc, area);
    if (format_ == Format::Emf)
      play_emf(Bytes(bytes_), frame_, dc, fx, fy, fw, fh);
    else
      play_wmf(Bytes(bytes_), frame_, dc, fx, fy, fw, fh);
    SelectClipRgn(dc, had_clip ? saved : nullptr);
    DeleteObject(area);
    DeleteObject(saved);
    return S_OK;
  }

  Format format_;
  std::vector<uint8_t> bytes_;
  std::atomic<ULONG> refs_{1};
  RasterImage image_;
  MetafileFrame frame_;
  int64_t pixel_width_ = 0, pixel_height_ = 0;
  bool streamed_transparency_ = false;  // PNG, GIF: may show the destination
  LONG width_ = 0, height_ = 0;  // HIMETRIC
};

// The bytes of the picture file, from the stream's current position.
HRESULT read_stream(IStream* stream, LONG size, std::vector<uint8_t>& bytes) {
  // a size larger than what the stream holds allocates only what it holds
  STATSTG stat{};
  ULARGE_INTEGER at{};
  LARGE_INTEGER zero{};
  if (size > 0 && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
      SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &at)) && at.QuadPart <= stat.cbSize.QuadPart)
    size = static_cast<LONG>(std::min<ULONGLONG>(static_cast<ULONGLONG>(size), stat.cbSize.QuadPart - at.QuadPart));
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    ULONG got = 0;
    HRESULT hr = stream->Read(bytes.data(), static_cast<ULONG>(size), &got);
    if (FAILED(hr)) return hr;
    bytes.resize(got);  // a short stream: what is there (the decoders cope)
    return S_OK;
  }
  // size 0: up to the stream's end
  uint8_t chunk[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return hr;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < sizeof chunk) return S_OK;
  }
}

}  // namespace
}  // namespace picture

STDAPI OleLoadPicture(LPSTREAM lpstream, LONG lSize, BOOL, REFIID riid, LPVOID* lplpvObj) {
  using namespace picture;
  if (!lplpvObj) return E_POINTER;
  *lplpvObj = nullptr;
  if (!lpstream || lSize < 0) return E_INVALIDARG;
  if (riid != IID_IPicture && riid != IID_IUnknown) return E_NOINTERFACE;
  std::vector<uint8_t> bytes;
  HRESULT hr = read_stream(lpstream, lSize, bytes);
  if (FAILED(hr)) return hr;
  std::optional<Format> format = recognise(Bytes(bytes));
  if (!format) return CTL_E_INVALIDPICTURE;
  auto* picture = new Picture(*format, std::move(bytes));
  if (!picture->load()) {
    picture->Release();
    return CTL_E_INVALIDPICTURE;
  }
  *lplpvObj = static_cast<IPicture*>(picture);
  return S_OK;
}
