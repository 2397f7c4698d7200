tesmar_benchmark(zip_archive_bench ${CMAKE_CURRENT_SOURCE_DIR}/zip_archive_bench.cpp LINK zip_archive)
