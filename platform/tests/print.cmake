# Printing against a private CUPS scheduler each test starts (cupsd, raw
# queues whose backend writes jobs to files); pages checked with pdftoppm.
find_package(Cups REQUIRED)
add_library(print_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/print_test_support.cpp)
target_include_directories(print_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${CUPS_INCLUDE_DIR})
target_include_directories(print_test_support PUBLIC ${PROJECT_SOURCE_DIR}/platform/src)
target_link_libraries(print_test_support PUBLIC platform_print ${CUPS_LIBRARIES} PkgConfig::ORVA_ZLIB)

orva_add_gtest(print_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_test.cpp
  LIBS platform_print print_test_support)
