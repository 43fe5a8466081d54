/*
 * Page owns a memory DC with a screen-compatible 32-bit bitmap selected, so drawing through dc()
 * lands in pixels that at, text and save_png read back with GetBitmapBits as 0x00RRGGBB words.
 * PageIs turns the page into text through a legend and matches it against an expected picture in
 * which '?' accepts any pixel. On a mismatch it writes a PNG named after the running test and
 * reports the expected and actual pictures side by side. Pens and brushes handed to use_pen and
 * use_brush become the page's to delete.
 */
#include "gdi_picture.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "png_file.h"

// The bitmap comes from the screen DC, not from dc_, because a fresh memory DC would give a
// monochrome one.
Page::Page(int width, int height, COLORREF paper) : width_(width), height_(height) {
  HDC screen = GetDC(nullptr);
  dc_ = CreateCompatibleDC(screen);
  bitmap_ = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  old_bitmap_ = SelectObject(dc_, bitmap_);
  clear(paper);
}

// The bitmap is deselected before deletion, since a selected bitmap is refused; swapping stock
// objects in releases the pen and brush set through use_pen and use_brush so they can be deleted,
// and deleting a stock one leaves it alive.
Page::~Page() {
  SelectObject(dc_, old_bitmap_);
  DeleteObject(bitmap_);
  HGDIOBJ pen = SelectObject(dc_, GetStockObject(BLACK_PEN));
  HGDIOBJ brush = SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteDC(dc_);
}

// Reads the whole bitmap for a single pixel; x and y must lie inside the page, as the index is not
// checked.
COLORREF Page::at(int x, int y) const {
  std::vector<uint32_t> bits(static_cast<size_t>(width_) * height_);
  GetBitmapBits(bitmap_, static_cast<LONG>(bits.size() * 4), bits.data());
  uint32_t p = bits[static_cast<size_t>(y) * width_ + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The viewport origin is reset and the clip lifted so the fill covers every pixel of the bitmap,
// then both are restored; a GetClipRgn result of 1 means there was a clip to put back.
void Page::clear(COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  POINT org;
  SetViewportOrgEx(dc_, 0, 0, &org);
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  bool clipped = GetClipRgn(dc_, saved) == 1;
  SelectClipRgn(dc_, nullptr);
  RECT r{0, 0, width_, height_};
  FillRect(dc_, &r, b);
  if (clipped) SelectClipRgn(dc_, saved);
  DeleteObject(saved);
  SetViewportOrgEx(dc_, org.x, org.y, nullptr);
  DeleteObject(b);
}

// The replaced object is deleted, so a pen or brush handed in belongs to the page from then on.
void Page::use_pen(HPEN pen) { DeleteObject(SelectObject(dc_, pen)); }
void Page::use_brush(HBRUSH brush) { DeleteObject(SelectObject(dc_, brush)); }

std::vector<std::string> Page::text(const std::map<COLORREF, char>& legend) const {
  std::vector<uint32_t> bits(static_cast<size_t>(width_) * height_);
  GetBitmapBits(bitmap_, static_cast<LONG>(bits.size() * 4), bits.data());
  std::vector<std::string> rows;
  for (int y = 0; y < height_; ++y) {
    std::string row;
    for (int x = 0; x < width_; ++x) {
      uint32_t p = bits[static_cast<size_t>(y) * width_ + x];
      COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      auto it = legend.find(c);
      row += it == legend.end() ? '*' : it->second;
    }
    rows.push_back(row);
  }
  return rows;
}

bool Page::save_png(const std::string& path) const {
  std::vector<uint32_t> bits(static_cast<size_t>(width_) * height_);
  GetBitmapBits(bitmap_, static_cast<LONG>(bits.size() * 4), bits.data());
  testpng::Picture picture{width_, height_, std::vector<uint8_t>(bits.size() * 3)};
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      uint32_t p = bits[static_cast<size_t>(y) * width_ + x];
      uint8_t* out = picture.at(x, y);
      out[0] = (p >> 16) & 0xFF;
      out[1] = (p >> 8) & 0xFF;
      out[2] = p & 0xFF;
    }
  return testpng::write_png(picture, path);
}

std::map<COLORREF, char> default_legend() { return {{kPaper, '.'}, {kInk, '#'}, {kFill, 'o'}, {kOther, 'x'}}; }

::testing::AssertionResult PageIs(const Page& page, const std::vector<std::string>& picture,
                                  std::map<COLORREF, char> legend) {
  std::vector<std::string> actual = page.text(legend);
  // Pictures match only with the same number of rows, each of the same length; pixels whose colour
  // is not in the legend read as '*'.
  bool same = actual.size() == picture.size();
  for (size_t y = 0; same && y < actual.size(); ++y) {
    same = actual[y].size() == picture[y].size();
    for (size_t x = 0; same && x < actual[y].size(); ++x) same = picture[y][x] == '?' || picture[y][x] == actual[y][x];
  }
  if (same) return ::testing::AssertionSuccess();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "page";
  // Parameterised test names contain '/', which would make the PNG path point into a subdirectory.
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::create_directories(GDI_TEST_OUTPUT_DIR);
  std::string path = std::string(GDI_TEST_OUTPUT_DIR) + "/" + name + ".png";
  page.save_png(path);
  std::ostringstream out;
  out << "page differs (written to " << path << ")\n   expected      actual\n";
  for (size_t y = 0; y < std::max(actual.size(), picture.size()); ++y)
    out << "   " << (y < picture.size() ? picture[y] : "") << "    " << (y < actual.size() ? actual[y] : "") << "\n";
  return ::testing::AssertionFailure() << out.str();
}

HPEN geometric_pen(int width, DWORD style_bits, COLORREF color, std::vector<DWORD> dashes) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  // Dash entries need PS_USERSTYLE, and with none the pen is solid; the vector is taken by value,
  // so its data lives through the ExtCreatePen call.
  DWORD style = PS_GEOMETRIC | style_bits | (dashes.empty() ? PS_SOLID : PS_USERSTYLE);
  return ExtCreatePen(style, static_cast<DWORD>(width), &lb, static_cast<DWORD>(dashes.size()),
                      dashes.empty() ? nullptr : dashes.data());
}
