# Calls and camera frames through their request handlers, over connected sessions: a call that rings a room of
# 1,000 members, and scalable camera frames relayed to 50 watchers, each cut to its own quality level.
tesmar_benchmark(call_media_relay_bench ${CMAKE_CURRENT_LIST_DIR}/call_media_relay_bench.cpp QT_MAIN
  LINK network_message_processor zuredu_dovado_core tesmar::bench_server
    Qt6::Network)
