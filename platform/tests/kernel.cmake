# Kernel objects, waits across threads, error texts, memory blocks and files.
# Labelled `threads`: the test command runs them once more under ThreadSanitizer.
orva_add_gtest(kernel_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kernel_threads_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel_waits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel_mutex_bias_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel_messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel_memory_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel_time_arithmetic_test.cpp
  LIBS platform_kernel
  LABELS threads)
