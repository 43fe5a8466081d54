# Printing against a private CUPS scheduler each test starts (cupsd, raw
# queues whose backend writes jobs to files); pages checked with pdftoppm.
find_package(Cups REQUIRED)
add_library(print_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/print_test_support.cpp)
target_include_directories(print_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(print_test_support PUBLIC ${CUPS_LIBRARIES})

orva_add_gtest(print_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_test.cpp
  LIBS platform_print print_test_support)
target_include_directories(print_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/src)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/print_tests_lock.cmake)
# Each test points CUPS_SERVER at its own scheduler: one at a time.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/print_tests_lock.cmake
  "foreach(t IN LISTS print_tests_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES RESOURCE_LOCK cupsd)\nendforeach()\n")
