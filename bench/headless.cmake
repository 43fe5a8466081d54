# Headless runs: process start to the first frame written (CPU of the child),
# and a 1,000-frame animation's frames written by the headless backend beside
# libpng's encoder at its defaults. No display needed:
#   build/bench/bench/headless_bench
if(TARGET bgi AND TARGET startup_first_frame_bgi)
  find_package(PNG REQUIRED)
  add_executable(startup_nothing_bgi ${CMAKE_CURRENT_LIST_DIR}/startup_nothing_bgi.cpp)
  target_link_libraries(startup_nothing_bgi PRIVATE bgi)
  orva_add_benchmark(headless_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/headless_bench.cpp
    LIBS platform_user PNG::PNG)
  target_include_directories(headless_bench PRIVATE ${PROJECT_SOURCE_DIR}/platform/src)
  target_compile_definitions(headless_bench PRIVATE STARTUP_BGI="$<TARGET_FILE:startup_first_frame_bgi>"
    STARTUP_NOTHING="$<TARGET_FILE:startup_nothing_bgi>")
  add_dependencies(headless_bench startup_first_frame_bgi startup_nothing_bgi)
endif()
