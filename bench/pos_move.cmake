# pos on the database store, as an owner runs it: `pos report` over a journal
# of 1,000,000 sales on the text store and on the database, side by side, and
# `pos db import` of a text store of 100,000 sales. A private PostgreSQL
# server of the benchmark's own, syncing its writes as a real one does.
if(TARGET pos_core AND TARGET pos AND TARGET orva_pg_server)
  orva_add_benchmark(pos_move_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pos_move_bench.cpp LIBS pos_core orva_pg_server)
  target_compile_definitions(pos_move_bench PRIVATE POS_PROGRAM="$<TARGET_FILE:pos>")
  add_dependencies(pos_move_bench pos)
endif()
