tesmar_benchmark(arg_list_bench ${CMAKE_CURRENT_LIST_DIR}/arg_list_bench.cpp LINK tesmar::qtaux_core_base)
