# Libraries opened on first use: a missing library or call is reported, never
# a crash. No display needed.
orva_add_gtest(libs_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/libs_shared_library_test.cpp
  LIBS platform_libs PkgConfig::ORVA_ZLIB)
target_include_directories(libs_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/src)
