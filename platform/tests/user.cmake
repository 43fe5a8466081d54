# USER against a real X server (the test command starts Xvfb): windows,
# painting read back from the server, input sent through XTest. The window
# tests run threads of their own and so also run under ThreadSanitizer.
pkg_check_modules(ORVA_XTST REQUIRED IMPORTED_TARGET x11 xtst)
orva_add_gtest(user_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/user_windows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_input_test.cpp
  LIBS platform_user PkgConfig::ORVA_XTST
  LABELS x11 threads)
# No display at all: no X server needed.
orva_add_gtest(user_no_display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_no_display_test.cpp
  LIBS platform_user)

# Two labels do not survive the PROPERTIES list of gtest_discover_tests (it
# writes them unquoted, so "threads" becomes a property name and the
# RESOURCE_LOCK is lost); set both labels and the lock again once the tests
# are known.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/user_tests_labels.cmake [=[
foreach(t IN LISTS user_tests_TESTS)
  set_tests_properties("${t}" PROPERTIES LABELS "x11;threads" RESOURCE_LOCK xserver)
endforeach()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/user_tests_labels.cmake)
