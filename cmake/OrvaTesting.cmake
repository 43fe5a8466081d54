# orva_add_gtest(<target> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>])
#
# Labels the test runner knows:
#   x11      needs the X server the test command starts (DISPLAY); such tests
#            run one at a time, since they share its input focus, and are
#            reported as skipped when there is no server
#
# Every test program fails when it ends before GoogleTest's summary.
#   threads  built and run once more under ThreadSanitizer by the test command
function(orva_add_gtest target)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  if("x11" IN_LIST arg_LABELS AND NOT WIN32) # under Wine a window needs the X server all the same
    set(main orva_x11_gtest_main)
  else()
    set(main orva_gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest GTest::gmock ${main})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_LIST ${target}_TESTS)
  if(arg_LABELS)
    # A list of labels does not survive gtest_discover_tests' PROPERTIES, so the
    # discovered tests are labelled by a script ctest reads after the list.
    set(props "LABELS \"${arg_LABELS}\"")
    if("x11" IN_LIST arg_LABELS)
      string(APPEND props " RESOURCE_LOCK xserver")
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${script}
      "foreach(t IN LISTS ${target}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES ${props})\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
  if("threads" IN_LIST arg_LABELS)
    if(NOT TARGET thread_tests)
      add_custom_target(thread_tests)
    endif()
    add_dependencies(thread_tests ${target})
  endif()
endfunction()
