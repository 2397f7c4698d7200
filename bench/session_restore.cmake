# The server's start-up with preserved user sessions in the database: the server object and the restore of the
# sessions on its first event-loop turn, over a real database file.
tesmar_benchmark(session_restore_bench ${CMAKE_CURRENT_LIST_DIR}/session_restore_bench.cpp QT_MAIN
  LINK zuredu_dovado_core tesmar::bench_engine_population engine_impl storage_cache Qt6::Core)
