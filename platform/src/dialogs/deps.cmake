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
# The library finds it as bgi/bgi-dialog-helper under a folder of the
# program's library search path (dialog_helper_process.cpp): installed, the
# library's own folder; in the build tree, a folder laid out the same way,
# which the tree's programs get in their run path. No path is compiled in.
set(bgi_dialog_helper_build_libdir ${PROJECT_BINARY_DIR}/platform/lib)
set_target_properties(bgi-dialog-helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bgi_dialog_helper_build_libdir}/bgi)
install(TARGETS bgi-dialog-helper RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/bgi)
target_link_options(platform_dialogs INTERFACE $<BUILD_INTERFACE:LINKER:-rpath,${bgi_dialog_helper_build_libdir}>)
target_link_libraries(platform_dialogs PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(platform_dialogs bgi-dialog-helper)
