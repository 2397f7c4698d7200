# The text message engine over the storage cache and the SQLite storage: message creation, on real files.
tesmar_benchmark(engine_text_message_bench ${CMAKE_CURRENT_LIST_DIR}/engine_text_message_bench.cpp
  QT_MAIN LINK engine_impl storage_cache storage_impl Qt6::Core)
