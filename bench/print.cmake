# Printing a window, from printimage to the job accepted by a private CUPS
# scheduler (the one the printing tests use), step by step, and beside Cairo
# PDF + cupsPrintFile making the same job.
#   scripts/with-xvfb.sh build/bench/bench/print_bench
if(TARGET bgi AND TARGET platform_print)
  find_package(Cups REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ORVA_ZLIB REQUIRED IMPORTED_TARGET zlib)
  pkg_check_modules(PRINT_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
  orva_add_benchmark(print_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp ${PROJECT_SOURCE_DIR}/platform/tests/print_test_support.cpp
    LIBS bgi platform_print ${CUPS_LIBRARIES} PkgConfig::ORVA_ZLIB PkgConfig::PRINT_BENCH_CAIRO)
  target_include_directories(print_bench PRIVATE ${PROJECT_SOURCE_DIR}/platform/tests
    ${PROJECT_SOURCE_DIR}/platform/src ${CUPS_INCLUDE_DIR})
endif()
