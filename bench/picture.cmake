# Pictures: readimagefile of a JPEG beside libjpeg-turbo decoding it alone,
# and a metafile of LineTo records beside the same LineTo calls. Needs an X
# display for the window: scripts/with-xvfb.sh build/bench/bench/picture_bench
if(TARGET bgi)
  find_package(JPEG REQUIRED)
  orva_add_benchmark(picture_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp
    LIBS bgi JPEG::JPEG)
endif()
