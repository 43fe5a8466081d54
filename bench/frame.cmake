# One 640x480 animation frame drawn by libbgi beside the same frame drawn by
# Cairo into an XShm image put on the screen, the CPU of this process and of
# the X server counted per frame. Needs an X display:
#   scripts/with-xvfb.sh build/bench/bench/frame_bench
if(TARGET bgi)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FRAME_BENCH REQUIRED IMPORTED_TARGET cairo x11 xext)
  orva_add_benchmark(frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp
    LIBS bgi orva_x11_access PkgConfig::FRAME_BENCH)
endif()

# Process start to the first frame on the screen, libbgi beside plain Xlib.
if(TARGET bgi)
  add_executable(startup_first_frame_bgi ${CMAKE_CURRENT_LIST_DIR}/startup_first_frame_bgi.cpp)
  target_link_libraries(startup_first_frame_bgi PRIVATE bgi)
  add_executable(startup_first_frame_xlib ${CMAKE_CURRENT_LIST_DIR}/startup_first_frame_xlib.cpp)
  target_link_libraries(startup_first_frame_xlib PRIVATE PkgConfig::FRAME_BENCH)
  orva_add_benchmark(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp LIBS orva_x11_access)
  target_compile_definitions(startup_bench PRIVATE
    STARTUP_BGI="$<TARGET_FILE:startup_first_frame_bgi>" STARTUP_XLIB="$<TARGET_FILE:startup_first_frame_xlib>")
  add_dependencies(startup_bench startup_first_frame_bgi startup_first_frame_xlib)
endif()
