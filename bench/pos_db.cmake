# pos on its PostgreSQL store, side by side with the text store: one sale, and
# four counters selling at once; against a private server the benchmark starts.
if(TARGET pos_core AND TARGET orva_pg_server)
  orva_add_benchmark(pos_db_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pos_db_bench.cpp LIBS pos_core orva_pg_server)
endif()
