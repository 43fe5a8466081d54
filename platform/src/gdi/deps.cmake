# GDI records failures with SetLastError, which the kernel area provides.
if(TARGET platform_kernel)
  target_link_libraries(platform_gdi PUBLIC platform_kernel)
endif()
