# USER draws through GDI's bitmaps, records errors through the kernel area and
# talks to the X server (MIT-SHM for fast copies to the screen); the headless
# backend writes its frames with libpng. Xlib and libpng are opened on first
# use (libs/): a headless program never maps the X libraries.
target_link_libraries(platform_user PRIVATE platform_libs)
foreach(dep platform_gdi platform_kernel)
  if(TARGET ${dep})
    target_link_libraries(platform_user PUBLIC ${dep})
  endif()
endforeach()
