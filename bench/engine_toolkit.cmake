tesmar_benchmark(password_store_bench ${CMAKE_CURRENT_LIST_DIR}/password_store_bench.cpp
  LINK engine_toolkit Qt6::Core)
