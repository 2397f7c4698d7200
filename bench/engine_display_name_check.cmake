# A display name held against 10,000 users, over the engine, the storage cache and the SQLite storage, on a real file.
tesmar_benchmark(engine_display_name_check_bench ${CMAKE_CURRENT_LIST_DIR}/engine_display_name_check_bench.cpp QT_MAIN
  LINK engine_toolkit tesmar_bench_engine_population Qt6::Core)
