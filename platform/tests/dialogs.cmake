# The open and save dialogs: the real GTK file chooser on the test's X server,
# answered with keys sent through XTest.
pkg_check_modules(ORVA_DIALOG_XTST REQUIRED IMPORTED_TARGET x11 xtst)
orva_add_gtest(dialogs_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_file_test.cpp
  LIBS platform_dialogs PkgConfig::ORVA_DIALOG_XTST
  LABELS x11)
