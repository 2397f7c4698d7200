# The text message, issue, meeting and attachment permission watchers over the engine, the storage cache and the
# SQLite storage, on a real file.
tesmar_benchmark(permission_watchers_messages_bench ${CMAKE_CURRENT_LIST_DIR}/permission_watchers_messages_bench.cpp
  QT_MAIN LINK permission_watchers tesmar_bench_engine_population Qt6::Core)
