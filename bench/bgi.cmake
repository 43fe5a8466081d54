# libbgi drawing calls beside the platform calls they make. Needs an X display:
#   scripts/with-xvfb.sh build/bench/bgi_draw_bench
if(TARGET bgi)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BGI_BENCH_X11 REQUIRED IMPORTED_TARGET x11)
  orva_add_benchmark(bgi_draw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bgi_draw_bench.cpp
    LIBS bgi PkgConfig::BGI_BENCH_X11)
endif()
