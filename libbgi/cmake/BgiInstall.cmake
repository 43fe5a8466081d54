# Installs libbgi with its headers, pkg-config files and a CMake package.
#
# On Linux there are two libraries: libbgi.so.<version> (the default; it
# records the system libraries it needs) and libbgi.a, which also holds the
# platform/ objects. `pkg-config --libs bgi` links the shared one,
# `pkg-config --static --libs bgi` the static one with everything it needs;
# the CMake package gives bgi::bgi (shared) and bgi::bgi_static.
# On Windows libbgi is the static library alone.
include(GNUInstallDirs)

set(bgi_system_libs "")       # plain library names: X11, Xext, ...
set(bgi_dist_objects $<TARGET_OBJECTS:bgi>)

# Collects the system libraries a target links, through imported targets
# (pkg-config gives full paths) and other platform targets.
function(bgi_collect_system_libs target out_var)
  set(found ${${out_var}})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(libs ${target} LINK_LIBRARIES)
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
  endif()
  foreach(lib IN LISTS libs)
    if(lib MATCHES "^Threads::" OR lib MATCHES "^\\$<" OR lib STREQUAL "libs-NOTFOUND")
      continue()
    elseif(lib MATCHES "^PkgConfig::(.+)$")
      # pkg_check_modules keeps the module's library names in the cache,
      # which every directory sees (its imported target only its own).
      list(APPEND found ${${CMAKE_MATCH_1}_LIBRARIES})
    elseif(TARGET ${lib})
      bgi_collect_system_libs(${lib} found)
    elseif(lib MATCHES "/lib([^/]+)\\.(so|a)[.0-9]*$")
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(lib MATCHES "^-l(.+)$")
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(NOT lib MATCHES "^-" AND NOT lib MATCHES "/")
      list(APPEND found ${lib})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

if(WIN32)
  set(bgi_system_libs gdi32 user32 comdlg32 ole32 oleaut32 uuid)
  set(bgi_pc_cflags "-I\${includedir} -I\${includedir}/bgi")
else()
  foreach(area kernel libs gdi text user dialogs print picture)
    if(TARGET platform_${area})
      list(APPEND bgi_dist_objects $<TARGET_OBJECTS:platform_${area}>)
      bgi_collect_system_libs(platform_${area} bgi_system_libs)
    endif()
  endforeach()
  list(REMOVE_ITEM bgi_system_libs bgi platform)
  foreach(area kernel libs gdi text user dialogs print picture)
    list(REMOVE_ITEM bgi_system_libs platform_${area})
  endforeach()
  # <graphics.h>, <conio.h> and <dos.h> are found in the package's own folder.
  set(bgi_pc_cflags "-I\${includedir} -I\${includedir}/bgi -I\${includedir}/bgi/platform")
endif()

add_library(bgi_dist STATIC ${bgi_dist_objects})
set_target_properties(bgi_dist PROPERTIES OUTPUT_NAME bgi ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dist
  LINKER_LANGUAGE CXX)
install(TARGETS bgi_dist ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# What a C program needs besides the system libraries: the C++ runtime.
set(bgi_static_libs "")
foreach(lib IN LISTS bgi_system_libs)
  string(APPEND bgi_static_libs " -l${lib}")
endforeach()
string(APPEND bgi_static_libs " -lstdc++ -lm -pthread")

if(WIN32)
  set(bgi_pc_libs "-L\${libdir} -lbgi${bgi_static_libs}")
  set(bgi_pc_libs_private "")
  set(bgi_pc_requires "")
else()
  add_library(bgi_shared SHARED ${bgi_dist_objects})
  set_target_properties(bgi_shared PROPERTIES OUTPUT_NAME bgi LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dist
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} LINKER_LANGUAGE CXX)
  find_package(Threads REQUIRED)
  target_link_libraries(bgi_shared PRIVATE ${bgi_system_libs} Threads::Threads)
  # Every symbol resolved at build time: the library names all it needs.
  target_link_options(bgi_shared PRIVATE -Wl,--no-undefined)
  if(bgi_static_cxx_runtime)
    # The C++ runtime inside the library, its symbols hidden: a C program
    # using libbgi.so loads no libstdc++.so, and a C++ program keeps its own.
    target_link_options(bgi_shared PRIVATE -static-libstdc++ -static-libgcc LINKER:--exclude-libs,ALL)
  endif()
  install(TARGETS bgi_shared LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified)
  # pkg-config prints a module's own flags before those of the modules it
  # requires, so the static archive (in --static mode) comes before the
  # shared library of bgi-shared.pc, which --as-needed then leaves out.
  set(bgi_pc_libs "-L\${libdir}")
  set(bgi_pc_libs_private "Libs.private: -l:libbgi.a${bgi_static_libs}")
  set(bgi_pc_requires "Requires: bgi-shared")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/bgi-shared.pc.in ${CMAKE_CURRENT_BINARY_DIR}/bgi-shared.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bgi-shared.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/bgi.pc.in ${CMAKE_CURRENT_BINARY_DIR}/bgi.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/bgiConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/bgiConfig.cmake @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/bgiConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

install(FILES include/bgi/graphics.h include/bgi/winbgitypes.h include/bgi/dibapi.h
  include/bgi/conio.h include/bgi/dos.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bgi)
if(NOT WIN32)
  file(GLOB platform_headers ${PROJECT_SOURCE_DIR}/platform/include/*.h)
  install(FILES ${platform_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bgi/platform)
endif()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bgi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bgiConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/bgiConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/bgi)
