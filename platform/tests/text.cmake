# Fonts and text layout at the platform boundary: real fontconfig and FreeType
# on the installed fonts, no display needed.
orva_add_gtest(text_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/text_fonts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_layout_test.cpp
  LIBS platform_text
  LABELS threads)
target_include_directories(text_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)

# Text on memory DCs through the Win32 calls. A failing picture test writes
# the page as a PNG under test-output/ in the build folder.
orva_add_gtest(text_output_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gdi_picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_output_test.cpp
  LIBS platform_text orva_png)
target_compile_definitions(text_output_tests PRIVATE GDI_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
