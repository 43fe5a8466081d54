# pos: finishing a sale in a folder that already holds many receipts.
if(TARGET pos_core)
  orva_add_benchmark(pos_sale_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pos_sale_bench.cpp LIBS pos_core)
endif()
