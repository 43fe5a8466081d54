# Text: measuring with cached glyph metrics, realising fonts, laying out runs.
orva_add_benchmark(text_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp
  LIBS platform_text)
target_include_directories(text_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../platform/src)
