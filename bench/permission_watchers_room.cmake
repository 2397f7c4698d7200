# The room and membership permission watchers over the engine, the storage cache and the SQLite storage, on a
# real file.
tesmar_benchmark(permission_watchers_room_bench ${CMAKE_CURRENT_LIST_DIR}/permission_watchers_room_bench.cpp QT_MAIN
  LINK permission_watchers tesmar_bench_engine_population Qt6::Core)
