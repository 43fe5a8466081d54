# The dialog helper program: GTK 3 runs in it, never in the library.
include(GNUInstallDirs)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0 gtk+-unix-print-3.0)
add_executable(bgi-dialog-helper
  ${CMAKE_CURRENT_SOURCE_DIR}/src/dialogs/helper/dialog_helper_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/dialogs/dialog_protocol.cpp)
target_include_directories(bgi-dialog-helper PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(bgi-dialog-helper PRIVATE PkgConfig::GTK3)
# GTK keeps allocations to the end of the process; the helper is left out of
# the sanitizer builds so they report the library, not GTK.
target_compile_options(bgi-dialog-helper PRIVATE -fno-sanitize=all)
target_link_options(bgi-dialog-helper PRIVATE -fno-sanitize=all)
set(bgi_dialog_helper_install_dir ${CMAKE_INSTALL_LIBDIR}/bgi)
install(TARGETS bgi-dialog-helper RUNTIME DESTINATION ${bgi_dialog_helper_install_dir})
target_compile_definitions(platform_dialogs PRIVATE
  BGI_DIALOG_HELPER_BUILD_PATH="$<TARGET_FILE:bgi-dialog-helper>"
  BGI_DIALOG_HELPER_INSTALL_PATH="${CMAKE_INSTALL_PREFIX}/${bgi_dialog_helper_install_dir}/bgi-dialog-helper")
add_dependencies(platform_dialogs bgi-dialog-helper)
