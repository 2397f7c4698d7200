tesmar_benchmark(file_hash_bench ${CMAKE_CURRENT_LIST_DIR}/file_hash_bench.cpp LINK qtaux_core_middle Qt6::Core)
