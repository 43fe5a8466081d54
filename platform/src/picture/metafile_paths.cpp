// Paths: figures recorded between BeginPath and EndPath, then filled or
// stroked as one.
#include "picture/metafile_canvas.h"

namespace picture {

void MetafileCanvas::begin_path() {
  path_.clear();
  path_closed_.clear();
  // The path keeps its own pen position, starting at the current device position.
  path_position_ = position_device_;
  recording_ = true;
}

void MetafileCanvas::abort_path() {
  path_.clear();
  path_closed_.clear();
  recording_ = false;
}

void MetafileCanvas::close_figure() {
  // Only the latest figure is marked, and nothing happens outside a path or before its first
  // figure.
  if (recording_ && !path_closed_.empty()) path_closed_.back() = true;
}

void MetafileCanvas::fill_path(bool stroke, bool fill) {
  recording_ = false;
  if (fill) {
    // Filling closes every ring itself, so path_closed_ matters only when stroking alone.
    fill_device_polygons(path_, stroke, true);
  } else if (stroke) {
    for (size_t i = 0; i < path_.size(); ++i) {
      std::vector<POINT> pts = path_[i];
      // Open figures stay open. path_closed_ must hold one flag for each figure in path_.
      if (path_closed_[i] && !pts.empty()) pts.push_back(pts.front());
      out_polyline(pts);
    }
  }
  // The path is used up, so a second fill or stroke draws nothing.
  path_.clear();
  path_closed_.clear();
}

}  // namespace picture
