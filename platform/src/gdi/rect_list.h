// Questions asked of a list of rectangles (a region's, a clip's): the box
// around them and whether a point lies in one. Rectangles leave out their
// right column and bottom row.
#pragma once

#include <windows.h>

#include <algorithm>

namespace gdi {

// {0, 0, 0, 0} for no rectangles.
template <class Rects>
RECT bounding_box(const Rects& rects) {
  auto it = std::begin(rects), end = std::end(rects);
  if (it == end) return RECT{0, 0, 0, 0};
  RECT box = *it;
  for (; it != end; ++it) {
    box.left = std::min(box.left, it->left);
    box.top = std::min(box.top, it->top);
    box.right = std::max(box.right, it->right);
    box.bottom = std::max(box.bottom, it->bottom);
  }
  return box;
}

template <class Rects>
bool rects_contain(const Rects& rects, LONG x, LONG y) {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

}  // namespace gdi
