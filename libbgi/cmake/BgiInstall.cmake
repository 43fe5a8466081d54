# Installs libbgi as one static library with its headers, a pkg-config file
# (bgi.pc) and a CMake package (bgi, target bgi::bgi).
#
# On Linux the installed libbgi.a also holds the platform/ objects, so a
# program links one library plus the system libraries platform/ uses.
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
  set(bgi_pc_cflags "-I\${includedir}")
else()
  foreach(area kernel gdi text user dialogs print picture)
    if(TARGET platform_${area})
      list(APPEND bgi_dist_objects $<TARGET_OBJECTS:platform_${area}>)
      bgi_collect_system_libs(platform_${area} bgi_system_libs)
    endif()
  endforeach()
  list(REMOVE_ITEM bgi_system_libs bgi platform)
  foreach(area kernel gdi text user dialogs print picture)
    list(REMOVE_ITEM bgi_system_libs platform_${area})
  endforeach()
  set(bgi_pc_cflags "-I\${includedir} -I\${includedir}/bgi/platform")
endif()

add_library(bgi_dist STATIC ${bgi_dist_objects})
set_target_properties(bgi_dist PROPERTIES OUTPUT_NAME bgi ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dist
  LINKER_LANGUAGE CXX)

set(bgi_pc_libs "-L\${libdir} -lbgi")
if(NOT WIN32)
  # The dialogs' helper is found from the program's run path (lib/bgi/).
  string(APPEND bgi_pc_libs " -Wl,-rpath,\${libdir}")
endif()
foreach(lib IN LISTS bgi_system_libs)
  string(APPEND bgi_pc_libs " -l${lib}")
endforeach()
string(APPEND bgi_pc_libs " -pthread")
configure_file(${CMAKE_CURRENT_LIST_DIR}/bgi.pc.in ${CMAKE_CURRENT_BINARY_DIR}/bgi.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/bgiConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/bgiConfig.cmake @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/bgiConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

install(TARGETS bgi_dist ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/bgi/graphics.h include/bgi/winbgitypes.h include/bgi/dibapi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bgi)
if(NOT WIN32)
  file(GLOB platform_headers ${PROJECT_SOURCE_DIR}/platform/include/*.h)
  install(FILES ${platform_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bgi/platform)
endif()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bgi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bgiConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/bgiConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/bgi)
