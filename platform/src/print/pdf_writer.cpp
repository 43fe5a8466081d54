// PDF pages of Flate-compressed images.
//
// An image can be the raster of a whole page (at 600 dpi about 100 MB of RGB,
// mostly blank paper and window pixels scaled up), where most rows repeat
// the row above. Every row
// goes out behind the PNG "Sub" predictor (zeros along runs of one colour);
// a new row goes through zlib, and a row equal to the one above becomes one
// deflate block of its own that copies the previous row (distance: one row),
// a few bytes instead of a pass of zlib over 15 KB.
#include "print/pdf_writer.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <charconv>
#include <initializer_list>

namespace print {

namespace {

constexpr int kCatalog = 1, kPages = 2, kInfo = 3;
constexpr uint8_t kPngSub = 1;

// A PDF number with four decimals and a point whatever the program's locale
// (printf would write "612,0000" under a comma locale, which no reader takes).
std::string number(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string numbers(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) {
    if (!out.empty()) out += ' ';
    out += number(v);
  }
  return out;
}

// Deflate bits, least significant first, as the format packs them.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void bits(uint32_t value, int count) {
    buffer_ |= static_cast<uint64_t>(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_ += static_cast<char>(buffer_ & 0xFF);
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }
  // Huffman codes go most significant bit first.
  void code(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    bits(reversed, length);
  }
  void align() {
    if (filled_ > 0) bits(0, 8 - filled_);
  }

 private:
  std::string& out_;
  uint64_t buffer_ = 0;
  int filled_ = 0;
};

// The fixed-code symbols of a match: lengths 3..258 and distances 1..32768.
constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kLargestDistance = 32768;
constexpr int kLongestMatch = 258;

void put_match(BitWriter& w, int length, int distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  const int symbol = 257 + l;
  if (symbol <= 279)
    w.code(symbol - 256, 7);
  else
    w.code(0xC0 + (symbol - 280), 8);
  w.bits(length - kLengthBase[l], kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  w.code(d, 5);
  w.bits(distance - kDistanceBase[d], kDistanceExtra[d]);
}

// Deflate blocks that repeat the last `row_bytes` bytes `count` times,
// ending byte-aligned (an empty stored block) so zlib can go on after them.
void put_repeats(std::string& out, size_t row_bytes, size_t count) {
  BitWriter w(out);
  w.bits(0, 1);  // not the last block
  w.bits(1, 2);  // fixed codes
  size_t left = row_bytes * count;
  while (left > 0) {
    // Never leave less than a shortest match behind.
    size_t n = left > kLongestMatch + 3 ? kLongestMatch : left > kLongestMatch ? left - 3 : left;
    put_match(w, static_cast<int>(n), static_cast<int>(row_bytes));
    left -= n;
  }
  w.code(0, 7);  // end of block
  w.bits(0, 3);  // an empty stored block, not the last
  w.align();
  out.append("\x00\x00\xFF\xFF", 4);
}

// The page's rows, each behind its predictor byte, as a zlib stream in `out`.
bool compress_rows(const PageRaster& r, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return false;
  const size_t row_bytes = static_cast<size_t>(r.width) * 3 + 1;
  // Repeats refer one row back; wider rows than the window go through zlib.
  const bool can_repeat = row_bytes <= kLargestDistance;
  std::vector<uint8_t> row(row_bytes);
  std::vector<uint8_t> chunk(1 << 18);
  uLong adler = adler32(0, nullptr, 0), row_adler = 0;
  size_t repeats = 0;
  out.push_back('\x78');  // zlib header: deflate, 32 KB window
  out.push_back('\x01');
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
  auto flush_repeats = [&]() {
    if (repeats == 0) return true;
    // zlib forgets what it sent, so nothing of its own refers across the copies.
    if (!feed(nullptr, 0, Z_FULL_FLUSH)) return false;
    put_repeats(out, row_bytes, repeats);
    for (size_t i = 0; i < repeats; ++i) adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(row_bytes));
    repeats = 0;
    return true;
  };
  bool ok = true;
  for (int y = 0; ok && y < r.height; ++y) {
    const uint8_t* src = r.bits + static_cast<ptrdiff_t>(y) * r.stride;
    if (y > 0 && memcmp(src, src - r.stride, static_cast<size_t>(r.width) * 4) == 0) {
      if (can_repeat) {
        ++repeats;
        continue;
      }
      // `row` still holds the same bytes.
    } else {
      ok = flush_repeats();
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
      row_adler = adler32(adler32(0, nullptr, 0), row.data(), static_cast<uInt>(row_bytes));
    }
    adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(row_bytes));
    if (ok) ok = feed(row.data(), row_bytes, Z_NO_FLUSH);
  }
  if (ok) ok = flush_repeats();
  if (ok) ok = feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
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
  return add_page({PlacedRaster{raster, x, y, width, height}}, paper_width, paper_height);
}

bool PdfWriter::add_page(const std::vector<PlacedRaster>& images, double paper_width, double paper_height) {
  std::string draw, names;
  for (size_t i = 0; i < images.size(); ++i) {
    const PlacedRaster& placed = images[i];
    const PageRaster& raster = placed.raster;
    if (raster.width <= 0 || raster.height <= 0) continue;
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
    const std::string name = "/Im" + std::to_string(i);
    names += " " + name + " " + std::to_string(image) + " 0 R";
    // PDF measures from the bottom-left corner.
    draw += "q " + number(placed.width) + " 0 0 " +
            numbers({placed.height, placed.x, paper_height - placed.y - placed.height}) + " cm " + name + " Do Q\n";
  }
  int content = begin_object();
  out_ += "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream\nendobj\n";

  int page = begin_object();
  out_ += "<< /Type /Page /Parent " + std::to_string(kPages) + " 0 R /MediaBox [0 0 " +
          numbers({paper_width, paper_height}) + "] /Resources << /XObject <<" + names + " >> >> /Contents " +
          std::to_string(content) + " 0 R >>\nendobj\n";
  page_ids_.push_back(page);
  return true;
}

std::string PdfWriter::finish(const std::string& title) {
  offsets_[kCatalog] = out_.size();
  out_ += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  offsets_[kPages] = out_.size();
  out_ += "2 0 obj\n<< /Type /Pages /Kids [";
  for (int id : page_ids_) {
    out_ += ' ';
    out_ += std::to_string(id);
    out_ += " 0 R";
  }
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
