// Enhanced and Windows metafiles: their picture frame and their playback onto
// our own GDI, so a metafile keeps GDI's pixel rules.
#pragma once

#include <windows.h>

#include "picture/metafile_budget.h"
#include "picture/raster_image.h"

namespace picture {

// The picture's frame: the logical rectangle its records draw in (bounds) and
// its size in HIMETRIC (0.01 mm).
struct MetafileFrame {
  double left = 0, top = 0, right = 0, bottom = 0;  // in the playback's reference units
  LONG himetric_width = 0, himetric_height = 0;
  double pixels_per_mm_x = 96 / 25.4, pixels_per_mm_y = 96 / 25.4;  // the recording device (EMF)
};

bool read_emf_frame(Bytes file, MetafileFrame& frame);
// Placeable (with the 22-byte header) or plain; a plain file's frame is its
// first window origin and extent.
bool read_wmf_frame(Bytes file, MetafileFrame& frame);

// Plays the records so that the frame fills the destination rectangle
// (x, y, cx, cy; negative sizes mirror) in the DC's logical coordinates,
// clipped by the DC's own clip region. Unknown records are skipped; a record
// whose length lies ends the playback there, and so does the first figure the
// work budget cannot pay for (a smaller budget serves the fuzz targets, whose
// instrumented code runs a hundred times slower).
void play_emf(Bytes file, const MetafileFrame& frame, HDC dc, double x, double y, double cx, double cy,
              uint64_t work_budget = WorkBudget::kUnits);
void play_wmf(Bytes file, const MetafileFrame& frame, HDC dc, double x, double y, double cx, double cy,
              uint64_t work_budget = WorkBudget::kUnits);

}  // namespace picture
