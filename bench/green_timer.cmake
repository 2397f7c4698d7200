tesmar_benchmark(green_timer_bench ${CMAKE_CURRENT_LIST_DIR}/green_timer_bench.cpp QT_MAIN LINK green_timer Qt6::Core)
