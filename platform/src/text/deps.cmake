# Fonts: fontconfig finds them, FreeType draws them.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(platform_text PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
