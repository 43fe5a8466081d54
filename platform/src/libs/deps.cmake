# The libraries only some programs need, opened with dlopen when first used:
# only their headers are needed to build, and nothing here is linked.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)
pkg_check_modules(ORVA_X11 REQUIRED x11 xext)
pkg_check_modules(FREETYPE REQUIRED freetype2)
pkg_check_modules(FONTCONFIG REQUIRED fontconfig)
target_include_directories(platform_libs PUBLIC ${ORVA_X11_INCLUDE_DIRS} ${FREETYPE_INCLUDE_DIRS}
  ${FONTCONFIG_INCLUDE_DIRS} ${JPEG_INCLUDE_DIRS} ${GIF_INCLUDE_DIRS} ${PNG_INCLUDE_DIRS})
target_compile_definitions(platform_libs PUBLIC ${PNG_DEFINITIONS})
target_link_libraries(platform_libs PRIVATE ${CMAKE_DL_LIBS})
