# The storage cache: cold start with and without its snapshot over a database of many messages, on real files.
tesmar_benchmark(storage_cache_bench ${CMAKE_CURRENT_LIST_DIR}/storage_cache_bench.cpp QT_MAIN LINK storage_cache Qt6::Core)
