# A test-data run of 10,000 users, 1,000 public rooms and 1,000,000 messages through the engine: duration, peak
# memory and database size. With --keep-database it leaves the database (and its attachments folder beside it)
# for the other benchmarks.
tesmar_benchmark(test_data_run_bench ${CMAKE_CURRENT_LIST_DIR}/test_data_run_bench.cpp
  LINK tesmar::bench_qt_main initial_data_filler zuredu_dovado_core engine_impl storage_cache storage_impl Qt6::Gui)
