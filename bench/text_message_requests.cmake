# Text message requests through the processor's permission check and their handlers, over a server whose
# database holds 1,000,000 messages: creation, read marks and a room page, with their latencies.
tesmar_benchmark(text_message_requests_bench ${CMAKE_CURRENT_LIST_DIR}/text_message_requests_bench.cpp QT_MAIN
  LINK network_message_processor zuredu_dovado_core storage_cache storage_impl Qt6::Network)
