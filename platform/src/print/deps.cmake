# Printing: pages drawn with GDI, written as PDF (zlib) and handed to the
# CUPS scheduler through libcups, which is loaded on first use
# (cups_library.cpp): only its headers are needed to build.
find_package(Cups REQUIRED)
pkg_check_modules(ORVA_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_include_directories(platform_print PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(platform_print PUBLIC platform_gdi platform_text platform_kernel platform_dialogs
  ${CMAKE_DL_LIBS} PkgConfig::ORVA_ZLIB)
