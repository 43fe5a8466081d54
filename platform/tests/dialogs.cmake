# The open and save dialogs: the real GTK file chooser on the test's X server,
# answered with keys sent through XTest.
pkg_check_modules(ORVA_DIALOG_XTST REQUIRED IMPORTED_TARGET x11 xtst)
orva_add_gtest(dialogs_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_file_test.cpp
  LIBS platform_dialogs PkgConfig::ORVA_DIALOG_XTST
  LABELS x11)

# How the library starts the helper, with a stand-in program in its place.
add_executable(dialog_stand_in ${CMAKE_CURRENT_LIST_DIR}/dialog_stand_in.cpp)
orva_add_gtest(dialogs_helper_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_helper_test.cpp
  LIBS platform_dialogs
  LABELS x11)
target_compile_definitions(dialogs_helper_tests PRIVATE DIALOG_STAND_IN_PATH="$<TARGET_FILE:dialog_stand_in>")
add_dependencies(dialogs_helper_tests dialog_stand_in)
