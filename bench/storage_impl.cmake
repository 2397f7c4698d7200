# The SQLite storage: text-message inserts in event-loop turns, room paging and read marks, on real files.
tesmar_benchmark(storage_impl_bench ${CMAKE_CURRENT_LIST_DIR}/storage_impl_bench.cpp QT_MAIN LINK storage_impl Qt6::Core)
