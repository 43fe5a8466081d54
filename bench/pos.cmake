# pos: finishing a sale in a folder that already holds many receipts, and
# `pos report` run as a command.
if(TARGET pos_core AND TARGET pos)
  orva_add_benchmark(pos_sale_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pos_sale_bench.cpp LIBS pos_core)
  target_compile_definitions(pos_sale_bench PRIVATE POS_PROGRAM="$<TARGET_FILE:pos>")
  add_dependencies(pos_sale_bench pos)
endif()
