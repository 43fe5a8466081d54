# Large pictures: a bilevel PNG of 4000², 11585² and 40000² pixels drawn into
# a 640 x 480 page, beside libpng inflating the same file alone; each run
# reports how far the process's peak memory rose.
if(TARGET bgi)
  find_package(PNG REQUIRED)
  orva_add_benchmark(picture_large_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_large_bench.cpp
    LIBS bgi PNG::PNG)
endif()
