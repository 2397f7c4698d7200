tesmar_benchmark(data_frame_bench ${CMAKE_CURRENT_LIST_DIR}/data_frame_bench.cpp LINK tesmar::qtaux_core_base)
