# The kernel area's error codes and handles sit under GDI's.
target_link_libraries(platform_gdi PUBLIC platform_kernel)
