tesmar_benchmark(text_values_bench ${CMAKE_CURRENT_LIST_DIR}/text_values_bench.cpp LINK tesmar::qtaux_core_base)
