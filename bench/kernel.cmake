# Kernel waits: the lock every drawing call takes, and a cross-thread wake-up.
orva_add_benchmark(kernel_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernel_bench.cpp LIBS platform_kernel)
