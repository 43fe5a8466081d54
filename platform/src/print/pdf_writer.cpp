// PDF pages with one Flate-compressed image each.
//
// The raster of a page at 600 dpi is about 100 MB of RGB, mostly paper and
// scaled-up window pixels, so the encoder is built for speed on such pages:
// a row equal to the one above goes out as PNG "Up" (all zeros), any other
// as "Sub" (zeros along runs of one colour), and zlib's run-length strategy
// turns the zeros into long matches at once.
#include "print/pdf_writer.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

namespace print {

namespace {

constexpr int kCatalog = 1, kPages = 2, kInfo = 3;
constexpr uint8_t kPngSub = 1, kPngUp = 2;

std::string format(const char* fmt, double a, double b, double c, double d) {
  char buffer[160];
  snprintf(buffer, sizeof buffer, fmt, a, b, c, d);
  return buffer;
}

// Deflates the page's rows, each behind its PNG predictor byte, into `out`.
bool compress_rows(const PageRaster& r, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
  const size_t row_bytes = static_cast<size_t>(r.width) * 3 + 1;
  std::vector<uint8_t> row(row_bytes);
  std::vector<uint8_t> chunk(1 << 18);
  bool ok = true;
  auto feed = [&](const uint8_t* data, size_t n, int flush) {
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(n);
    int rc;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return false;
      out.append(reinterpret_cast<char*>(chunk.data()), chunk.size() - z.avail_out);
    } while (flush == Z_FINISH ? rc != Z_STREAM_END : z.avail_out == 0);
    return true;
  };
  for (int y = 0; ok && y < r.height; ++y) {
    const uint8_t* src = r.bits + static_cast<ptrdiff_t>(y) * r.stride;
    if (y > 0 && memcmp(src, src - r.stride, static_cast<size_t>(r.width) * 4) == 0) {
      memset(row.data(), 0, row_bytes);
      row[0] = kPngUp;
    } else {
      row[0] = kPngSub;
      uint8_t prev_r = 0, prev_g = 0, prev_b = 0;
      uint8_t* dst = row.data() + 1;
      for (int x = 0; x < r.width; ++x, src += 4, dst += 3) {
        dst[0] = static_cast<uint8_t>(src[2] - prev_r);
        dst[1] = static_cast<uint8_t>(src[1] - prev_g);
        dst[2] = static_cast<uint8_t>(src[0] - prev_b);
        prev_r = src[2];
        prev_g = src[1];
        prev_b = src[0];
      }
    }
    ok = feed(row.data(), row_bytes, Z_NO_FLUSH);
  }
  if (ok) ok = feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return ok;
}

}  // namespace

std::string pdf_string(const std::string& text) {
  std::string s = "(";
  for (unsigned char c : text) {
    if (c == '(' || c == ')' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char octal[8];
      snprintf(octal, sizeof octal, "\\%03o", c);
      s += octal;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + ")";
}

int PdfWriter::begin_object() {
  int id = static_cast<int>(offsets_.size());
  offsets_.push_back(out_.size());
  out_ += std::to_string(id) + " 0 obj\n";
  return id;
}

bool PdfWriter::add_page(const PageRaster& raster, double paper_width, double paper_height, double x, double y,
                         double width, double height) {
  std::string pixels;
  if (!compress_rows(raster, pixels)) return false;

  int image = begin_object();
  out_ += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(raster.width) + " /Height " +
          std::to_string(raster.height) +
          " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"
          " /DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
          std::to_string(raster.width) + " >> /Length " + std::to_string(pixels.size()) + " >>\nstream\n";
  out_ += pixels;
  out_ += "\nendstream\nendobj\n";

  // PDF measures from the bottom-left corner.
  std::string draw = "q " + format("%.4f 0 0 %.4f %.4f %.4f", width, height, x, paper_height - y - height) +
                     " cm /Im0 Do Q\n";
  int content = begin_object();
  out_ += "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream\nendobj\n";

  int page = begin_object();
  out_ += "<< /Type /Page /Parent " + std::to_string(kPages) + " 0 R /MediaBox [0 0 " +
          format("%.4f %.4f", paper_width, paper_height, 0, 0) + "] /Resources << /XObject << /Im0 " +
          std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>\nendobj\n";
  page_ids_.push_back(page);
  return true;
}

std::string PdfWriter::finish(const std::string& title) {
  offsets_[kCatalog] = out_.size();
  out_ += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  offsets_[kPages] = out_.size();
  out_ += "2 0 obj\n<< /Type /Pages /Kids [";
  for (int id : page_ids_) out_ += " " + std::to_string(id) + " 0 R";
  out_ += " ] /Count " + std::to_string(page_ids_.size()) + " >>\nendobj\n";
  offsets_[kInfo] = out_.size();
  out_ += "3 0 obj\n<< /Title " + pdf_string(title) + " /Producer (libbgi) >>\nendobj\n";

  const size_t xref = out_.size();
  out_ += "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
  for (size_t i = 1; i < offsets_.size(); ++i) {
    char entry[24];
    snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[i]);
    out_ += entry;
  }
  out_ += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return std::move(out_);
}

}  // namespace print
