# The print dialog as users meet it: GTK's print dialog in the dialog helper,
# listing a private CUPS scheduler's printers, answered with XTest keys.
pkg_check_modules(ORVA_PRINT_DIALOG_XTST REQUIRED IMPORTED_TARGET x11 xtst)
orva_add_gtest(print_dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_dialog_test.cpp
  LIBS platform_print print_test_support PkgConfig::ORVA_PRINT_DIALOG_XTST
  LABELS x11)
