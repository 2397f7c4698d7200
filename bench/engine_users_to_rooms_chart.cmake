# The users-to-rooms chart over a real database of 10,000 users and 1,000 rooms, through the engine and its
# storage cache.
tesmar_benchmark(users_to_rooms_chart_bench ${CMAKE_CURRENT_LIST_DIR}/engine_users_to_rooms_chart_bench.cpp QT_MAIN
  LINK engine_toolkit engine_impl storage_cache storage_impl Qt6::Core)
