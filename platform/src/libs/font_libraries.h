// FreeType and fontconfig, opened the first time a program needs a TrueType
// font: one that writes only in the stroked or bitmap fonts never maps them.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <string>

#include "libs/shared_library.h"

namespace libs {

#define ORVA_FREETYPE_CALLS(X) \
  X(FT_Activate_Size)          \
  X(FT_Done_Face)              \
  X(FT_Done_Size)              \
  X(FT_Get_Char_Index)         \
  X(FT_Get_Sfnt_Table)         \
  X(FT_GlyphSlot_Embolden)     \
  X(FT_Init_FreeType)          \
  X(FT_Load_Char)              \
  X(FT_Load_Glyph)             \
  X(FT_New_Face)               \
  X(FT_New_Size)               \
  X(FT_Render_Glyph)           \
  X(FT_Set_Char_Size)          \
  X(FT_Set_Transform)

#define ORVA_FONTCONFIG_CALLS(X) \
  X(FcConfigGetCurrent)          \
  X(FcConfigSubstitute)          \
  X(FcDefaultSubstitute)         \
  X(FcFini)                      \
  X(FcFontList)                  \
  X(FcFontMatch)                 \
  X(FcFontSetDestroy)            \
  X(FcInit)                      \
  X(FcObjectSetBuild)            \
  X(FcObjectSetDestroy)          \
  X(FcPatternAddBool)            \
  X(FcPatternAddDouble)          \
  X(FcPatternAddInteger)         \
  X(FcPatternAddString)          \
  X(FcPatternCreate)             \
  X(FcPatternDestroy)            \
  X(FcPatternGetBool)            \
  X(FcPatternGetDouble)          \
  X(FcPatternGetInteger)         \
  X(FcPatternGetMatrix)          \
  X(FcPatternGetString)          \
  X(FcWeightFromOpenTypeDouble)  \
  X(FcWeightToOpenTypeDouble)

struct FontCalls {
  ORVA_FREETYPE_CALLS(ORVA_LIBS_POINTER)
  ORVA_FONTCONFIG_CALLS(ORVA_LIBS_POINTER)
};

// Loads both on the first call; null when they cannot be used, and
// fonts_load_error() then says why.
const FontCalls* font_libraries();
const std::string& fonts_load_error();

// The calls, once font_libraries() has answered.
inline const FontCalls& fonts() { return *font_libraries(); }

}  // namespace libs
