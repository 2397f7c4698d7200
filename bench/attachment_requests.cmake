# A 100 MiB attachment uploaded and downloaded in 1 MiB chunks by a client over a real TLS connection, through the
# processor's permission check and the attachment request handlers, against cp.
tesmar_benchmark(attachment_requests_bench ${CMAKE_CURRENT_LIST_DIR}/attachment_requests_bench.cpp QT_MAIN
  LINK network_message_processor zuredu_dovado_core tcp_connection tesmar::bench_engine_population engine_impl
    Qt6::Network)
