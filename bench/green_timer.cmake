tesmar_benchmark(green_timer_bench ${CMAKE_CURRENT_LIST_DIR}/green_timer_bench.cpp LINK green_timer Qt6::Core)
