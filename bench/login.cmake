# Logins through the request handler with the real password check, as the web API runs them.
tesmar_benchmark(login_bench ${CMAKE_CURRENT_LIST_DIR}/login_bench.cpp QT_MAIN
  LINK network_message_processor zuredu_dovado_core engine_toolkit tesmar::bench_server engine_impl
    storage_cache Qt6::Core)
