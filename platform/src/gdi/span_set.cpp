/*
 * Holds a SpanSet's spans either as a list or, after to_bits(), as one bit per pixel of the box,
 * and take() turns either form back into spans. The constructor fixes the box, the row stride and
 * the list size at which add() switches to bits. take() leaves the set empty whichever form it
 * held.
 */
#include "gdi/span_set.h"

#include <algorithm>
#include <bit>

namespace gdi {

namespace {

constexpr size_t kMinListLimit = 1024;

// The first column at or after `from` (and before `end`) whose bit is `value`;
// `end` when there is none.
size_t next_bit(const uint64_t* row, size_t from, size_t end, bool value) {
  while (from < end) {
    uint64_t word = row[from / 64];
    // Searching for clear bits is a search for set bits in the inverted word; the shift then drops
    // the columns before `from`.
    if (!value) word = ~word;
    word &= ~uint64_t{0} << (from % 64);
    // Padding bits past the width read as clear, so the result is capped at `end`.
    if (word) return std::min(end, from / 64 * 64 + static_cast<size_t>(std::countr_zero(word)));
    from = (from / 64 + 1) * 64;
  }
  return end;
}

}  // namespace

SpanSet::SpanSet(const RECT& box) : box_(box) {
  // Computed in 64 bits so extreme coordinates cannot overflow; an inverted box counts as empty.
  const int64_t w = std::max<int64_t>(0, int64_t{box.right} - box.left), h = std::max<int64_t>(0, int64_t{box.bottom} - box.top);
  if (w == 0 || h == 0) box_ = RECT{0, 0, 0, 0};
  words_per_row_ = static_cast<size_t>((w + 63) / 64);
  list_limit_ = std::max(kMinListLimit, static_cast<size_t>(h) * words_per_row_ * sizeof(uint64_t) / sizeof(Span));
}

void SpanSet::to_bits() {
  // The bitmap is allocated before the listed spans are or-ed into it.
  bits_.assign(static_cast<size_t>(box_.bottom - box_.top) * words_per_row_, 0);
  for (const Span& s : list_) set_bits(s.y, s.x0, s.x1);
  list_.clear();
  list_.shrink_to_fit();
}

std::vector<Span> SpanSet::take() {
  if (bits_.empty()) {
    std::vector<Span> out = std::move(list_);
    list_.clear();
    normalize_spans(out);
    return out;
  }
  std::vector<Span> out;
  const size_t width = static_cast<size_t>(box_.right - box_.left);
  for (int y = box_.top; y < box_.bottom; ++y) {
    const uint64_t* row = bits_.data() + static_cast<size_t>(y - box_.top) * words_per_row_;
    // Each run of set bits becomes one span, so spans that overlapped or touched come out merged.
    for (size_t x = next_bit(row, 0, width, true); x < width;) {
      const size_t end = next_bit(row, x, width, false);
      out.push_back(Span{y, box_.left + static_cast<int>(x), box_.left + static_cast<int>(end)});
      x = next_bit(row, end, width, true);
    }
  }
  bits_.clear();
  bits_.shrink_to_fit();
  return out;
}

}  // namespace gdi
