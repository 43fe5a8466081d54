# Fonts and text layout at the platform boundary: real fontconfig and FreeType
# on the installed fonts, no display needed.
orva_add_gtest(text_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/text_fonts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_layout_test.cpp
  LIBS platform_text
  LABELS threads)
target_include_directories(text_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
