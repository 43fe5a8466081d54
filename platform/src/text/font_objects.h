// HFONT objects of the text area: the logical font a GDI font object carries
// and the realised font behind it.
#pragma once

#include <memory>

#include "gdi/gdi_objects.h"
#include "text/font_engine.h"

namespace text {

// The realised font behind a font object, mapped on its first use as GDI's
// font mapper does. Null when no installed font can be opened.
std::shared_ptr<const Font> font_of(gdi::FontObject* object);

}  // namespace text
