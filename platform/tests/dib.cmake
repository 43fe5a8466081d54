# Device-independent bitmaps and palettes on memory DCs: no display needed.
orva_add_gtest(gdi_dib_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_dib_test.cpp
  LIBS platform_gdi)
