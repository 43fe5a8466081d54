# Fonts: fontconfig finds them, FreeType draws them (both opened on first use,
# libs/font_libraries.h). Text objects live in GDI's handle table and paint
# through its span writers.
target_link_libraries(platform_text PUBLIC platform_gdi PRIVATE platform_libs)
