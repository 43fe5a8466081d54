# orva_add_fuzzer(<target> SOURCES <files...> [LIBS <libs...>] [SEEDS <folder>]
#                 [OPTIONS <libFuzzer flags...>])
#
# A libFuzzer target (clang only; built when ORVA_FUZZ is on, otherwise ignored).
# Every target joins the `fuzzers` build target and lands in <build>/fuzz-bin/,
# with <target>.seeds naming its folder of seed inputs and <target>.options the
# flags it is run with (limits per input: -malloc_limit_mb, -rss_limit_mb):
# scripts/fuzz.sh runs whatever it finds there. testsupport/fuzz_input_budget.h
# bounds an input's CPU time.
function(orva_add_fuzzer target)
  if(NOT ORVA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(arg "" "SEEDS" "SOURCES;LIBS;OPTIONS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport)
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${target})
  set(seeds "")
  if(arg_SEEDS)
    get_filename_component(seeds "${arg_SEEDS}" ABSOLUTE)
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-bin/${target}.seeds "${seeds}\n")
  list(JOIN arg_OPTIONS " " options)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-bin/${target}.options "${options}\n")
endfunction()
