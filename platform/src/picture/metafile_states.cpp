// SaveDC and RestoreDC as records: the whole playback state, saved on a stack.
#include "picture/metafile_canvas.h"

namespace picture {
namespace {

// Saved states each hold a copy of the clip; a file that only saves would
// grow without end.
constexpr size_t kMaxSavedStates = 256;

}  // namespace

void MetafileCanvas::save() {
  if (saved_.size() >= kMaxSavedStates) return;  // a file that only saves would grow without end
  State s = state_;
  s.text = GetTextColor(dc_);
  s.bk = GetBkColor(dc_);
  s.bk_mode = GetBkMode(dc_);
  s.rop2 = GetROP2(dc_);
  s.fill_mode = GetPolyFillMode(dc_);
  s.align = GetTextAlign(dc_);
  saved_.push_back(std::move(s));
}

void MetafileCanvas::restore(int which) {
  // negative: relative to the last save; positive: the n-th save from the first
  size_t index;
  if (which < 0) {
    if (static_cast<size_t>(-static_cast<int64_t>(which)) > saved_.size()) return;
    index = saved_.size() - static_cast<size_t>(-static_cast<int64_t>(which));
  } else {
    if (which == 0 || static_cast<size_t>(which) > saved_.size()) return;
    index = static_cast<size_t>(which) - 1;
  }
  state_ = std::move(saved_[index]);
  saved_.resize(index);
  SetTextColor(dc_, state_.text);
  SetBkColor(dc_, state_.bk);
  SetBkMode(dc_, state_.bk_mode);
  SetROP2(dc_, state_.rop2);
  SetPolyFillMode(dc_, state_.fill_mode);
  SetTextAlign(dc_, state_.align);
  dirty_ = true;
  realise_pen();
  realise_brush();
  realise_font();
  apply_clip();
}

}  // namespace picture
