// The work budget of one metafile playback. A metafile's cost lies in what its
// figures cover on the page, not in its size: a 1 MB polyline can cross the
// page a quarter of a million times, a 1 MB file of rectangles can fill it
// seventy thousand times. Each figure is priced before it is drawn; the first
// one the budget cannot pay for ends the playback, and what was drawn stays.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace picture {

class WorkBudget {
 public:
  // About half a billion pixels of work: some 1,700 fills of a whole 640 x 480
  // destination, or outlines a few hundred million pixels long; a second or
  // two at most. graphics.h states it for users.
  static constexpr uint64_t kUnits = uint64_t{1} << 29;

  WorkBudget() = default;
  // Figures cost what they cover within `page` (the destination's clip box,
  // in the coordinates figures are given in).
  explicit WorkBudget(const RECT& page, uint64_t units = kUnits) : page_(page), units_(units) {}

  // Pays for a figure: false when it is too dear, and from then on for every
  // figure.
  bool spend(uint64_t units);
  bool exhausted() const { return exhausted_; }

  // Prices. An outline costs, per segment, the rows and columns it crosses on
  // the page plus twice its pen's width (caps and joins); a filled figure the
  // area of its box on the page plus 4 for each row an edge crosses.
  uint64_t outline(const POINT* pts, size_t n, bool closed, int pen_width) const;
  uint64_t fill(const POINT* pts, size_t n) const;
  uint64_t box(int64_t left, int64_t top, int64_t right, int64_t bottom) const;  // area on the page, at least 1

 private:
  uint64_t segment(POINT a, POINT b, int pen_width) const;

  RECT page_{0, 0, 0, 0};
  uint64_t units_ = kUnits;
  uint64_t spent_ = 0;
  bool exhausted_ = false;
};

}  // namespace picture
