# Image blocks and BMP files of a 640x480 window beside the copies and the
# write they amount to. Needs an X display:
#   scripts/with-xvfb.sh build/bench/bench/bgi_images_bench
if(TARGET bgi)
  orva_add_benchmark(bgi_images_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bgi_images_bench.cpp LIBS bgi)
endif()
