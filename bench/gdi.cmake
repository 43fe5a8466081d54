# GDI rasteriser speed, each measured beside its reference (memset, memcpy,
# Cairo without antialiasing) in the same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
orva_add_benchmark(gdi_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_bench.cpp
  LIBS platform_gdi PkgConfig::CAIRO)
