// Test pages for GDI: a memory DC over a small 32-bit bitmap, compared with
// pictures drawn as text. A page that does not match is written as a PNG under
// test-output/ so a person can look at it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 0, 0);    // pens: '#'
constexpr COLORREF kFill = RGB(0, 0, 200);   // brushes: 'o'
constexpr COLORREF kOther = RGB(0, 150, 0);  // a third colour: 'x'

class Page {
 public:
  Page(int width, int height, COLORREF paper = kPaper);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF at(int x, int y) const;  // read straight from the bits, ignoring clip
  void clear(COLORREF c);
  // Selects a pen/brush and deletes the one it replaces (unless stock).
  void use_pen(HPEN pen);
  void use_brush(HBRUSH brush);
  // The page as text, one character per pixel, through the legend.
  std::vector<std::string> text(const std::map<COLORREF, char>& legend) const;
  bool save_png(const std::string& path) const;

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_bitmap_;
  int width_, height_;
};

std::map<COLORREF, char> default_legend();

// Compares the page with a picture ('.' paper, '#' ink, 'o' fill, 'x' other,
// '?' any colour); on a mismatch writes test-output/<test name>.png.
::testing::AssertionResult PageIs(const Page& page, const std::vector<std::string>& picture,
                                  std::map<COLORREF, char> legend = default_legend());

// A pen of the given width, style bits and optional dash entries.
HPEN geometric_pen(int width, DWORD style_bits, COLORREF color = kInk, std::vector<DWORD> dashes = {});
