# The room engine over the storage cache and the SQLite storage: deleting a large room, on real files.
tesmar_benchmark(engine_room_bench ${CMAKE_CURRENT_LIST_DIR}/engine_room_bench.cpp QT_MAIN
  LINK engine_impl storage_cache storage_impl Qt6::Core)
