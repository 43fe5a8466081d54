# Text: measuring with cached glyph metrics, realising fonts, laying out runs.
orva_add_benchmark(text_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp
  LIBS platform_text)
target_include_directories(text_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../platform/src)

# The logo and textwidth through libbgi; run under scripts/with-xvfb.sh.
if(TARGET bgi)
  orva_add_benchmark(text_logo_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_logo_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/../pos/outside/logo.cpp
    LIBS bgi)
  target_include_directories(text_logo_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../pos)
endif()
