# libbgi drawing calls beside the platform calls they make. Needs an X display:
#   scripts/with-xvfb.sh build/bench/bgi_draw_bench
if(TARGET bgi)
  orva_add_benchmark(bgi_draw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bgi_draw_bench.cpp
    LIBS bgi orva_x11_access)
endif()
