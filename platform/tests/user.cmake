# USER against a real X server (the test command starts Xvfb): windows,
# painting read back from the server, input sent through XTest. The window
# tests run threads of their own and so also run under ThreadSanitizer.
pkg_check_modules(ORVA_XTST REQUIRED IMPORTED_TARGET x11 xtst)
# The cursor shown, read back from the server.
pkg_check_modules(ORVA_XFIXES REQUIRED IMPORTED_TARGET xfixes)
orva_add_gtest(user_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/user_windows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_threads_test.cpp
  LIBS platform_user orva_x11_access PkgConfig::ORVA_XFIXES
  LABELS x11 threads)
# No display at all: no X server needed.
orva_add_gtest(user_no_display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_no_display_test.cpp
  LIBS platform_user)

# Frames of a headless run written as PNG and read back with libpng.
orva_add_gtest(user_frame_png_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_frame_png_test.cpp
  LIBS platform_user orva_png)
target_include_directories(user_frame_png_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/src)
