# USER speed against the X server in DISPLAY (run under scripts/with-xvfb.sh).
orva_add_benchmark(user_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_paint_bench.cpp
  LIBS platform_user)
