# Room display names over the engine, the storage cache and the SQLite storage, on a real file.
tesmar_benchmark(engine_room_display_names_bench ${CMAKE_CURRENT_LIST_DIR}/engine_room_display_names_bench.cpp QT_MAIN
  LINK engine_toolkit tesmar_bench_engine_population Qt6::Core)
