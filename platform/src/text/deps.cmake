# Fonts: fontconfig finds them, FreeType draws them. Text objects live in
# GDI's handle table and paint through its span writers.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(platform_text PUBLIC platform_gdi PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
