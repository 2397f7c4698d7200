tesmar_benchmark(udp_voice_relay_bench ${CMAKE_CURRENT_LIST_DIR}/udp_voice_relay_bench.cpp QT_MAIN
  LINK udp_datagram_processor Qt6::Network)
