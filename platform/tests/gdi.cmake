# GDI on memory DCs: no display needed. A failing picture test writes the
# bitmap as a PNG under test-output/ in the build folder.
orva_add_gtest(gdi_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gdi_picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_objects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_fills_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_blits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_lines_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_shapes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_flood_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_long_paths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_untouched_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi_coverage_test.cpp
  LIBS platform_gdi orva_png)
target_compile_definitions(gdi_tests PRIVATE GDI_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
# gdi_backend.h: the bitmaps-over-memory interface USER uses
target_include_directories(gdi_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)

orva_add_gtest(gdi_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_threads_test.cpp
  LIBS platform_gdi
  LABELS threads)
