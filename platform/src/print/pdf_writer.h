// A small PDF writer for printed pages: each page is the paper of the chosen
// size carrying RGB images, each at its own resolution and placed by a
// transform, compressed without loss. What CUPS queues of every kind accept
// as a job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace print {

// The raster of one page: rows of 32-bit pixels, bytes B, G, R, X.
struct PageRaster {
  const uint8_t* bits;
  int width;
  int height;
  int stride;
};

// An image and the rectangle it covers, in points from the paper's top-left
// corner.
struct PlacedRaster {
  PageRaster raster;
  double x, y, width, height;
};

class PdfWriter {
 public:
  // Adds a page of paper_width x paper_height points carrying the images,
  // drawn in their order (later ones over earlier ones). False when
  // compressing fails (out of memory).
  bool add_page(const std::vector<PlacedRaster>& images, double paper_width, double paper_height);
  // Adds a page of paper_width x paper_height points whose raster covers the
  // rectangle at (x, y) of width x height points, measured from the paper's
  // top-left corner. False when compressing fails (out of memory).
  bool add_page(const PageRaster& raster, double paper_width, double paper_height, double x, double y,
                double width, double height);
  int pages() const { return static_cast<int>(page_ids_.size()); }
  // The whole file, its information dictionary titled `title`.
  std::string finish(const std::string& title);

 private:
  int begin_object();  // appends "n 0 obj" and returns n
  std::string out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets_ = {0, 0, 0, 0};  // objects 1-3 (catalog, pages, info) are written last
  std::vector<int> page_ids_;
};

// A PDF string literal: parentheses and backslashes escaped, bytes outside
// printable ASCII as octal escapes.
std::string pdf_string(const std::string& text);

}  // namespace print
