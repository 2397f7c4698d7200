# An import of many users into existing rooms through its request handler, with the engine's events held back.
tesmar_benchmark(user_import_bench ${CMAKE_CURRENT_LIST_DIR}/user_import_bench.cpp QT_MAIN
  LINK network_message_processor zuredu_dovado_core engine_toolkit tesmar::bench_server engine_impl
    storage_cache Qt6::Core)
