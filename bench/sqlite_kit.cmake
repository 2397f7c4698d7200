# Prepared-statement writes and reads through the SQLite wrapper's cursors.
tesmar_benchmark(sqlite_kit_bench ${CMAKE_CURRENT_LIST_DIR}/sqlite_kit_bench.cpp LINK sqlite_kit Qt6::Core)
