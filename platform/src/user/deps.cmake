# USER draws through GDI's bitmaps, records errors through the kernel area and
# talks to the X server (MIT-SHM for fast copies to the screen); the headless
# backend writes its frames with libpng.
pkg_check_modules(ORVA_X11 REQUIRED IMPORTED_TARGET x11 xext)
find_package(PNG REQUIRED)
target_include_directories(platform_user PRIVATE ${PNG_INCLUDE_DIRS})
target_link_libraries(platform_user PUBLIC PkgConfig::ORVA_X11 PRIVATE ${PNG_LIBRARIES})
foreach(dep platform_gdi platform_kernel)
  if(TARGET ${dep})
    target_link_libraries(platform_user PUBLIC ${dep})
  endif()
endforeach()
