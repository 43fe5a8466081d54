# Metafiles whose cost lies in their points (and the work budget that ends a
# playback), played into a 640 x 480 memory page; no display needed:
# build/bench/bench/metafile_bombs_bench
if(TARGET platform_picture)
  orva_add_benchmark(metafile_bombs_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/metafile_bombs_bench.cpp
    LIBS platform_picture)
endif()
