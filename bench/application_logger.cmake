tesmar_benchmark(application_logger_bench ${CMAKE_CURRENT_LIST_DIR}/application_logger_bench.cpp
  LINK application_logger_core Qt6::Core)
