# The call, media and intercom permission watchers with the intercom summary filter, and the user and
# administration permission watchers, over the engine, the storage cache and the SQLite storage, on a real file.
tesmar_benchmark(permission_watchers_calls_users_bench ${CMAKE_CURRENT_LIST_DIR}/permission_watchers_calls_users_bench.cpp
  QT_MAIN LINK permission_watchers tesmar_bench_engine_population Qt6::Core)
