# TLS handshakes through the shared-port listener, on loopback.
tesmar_benchmark(qtaux_network_tls_handshake_bench ${CMAKE_CURRENT_LIST_DIR}/qtaux_network_tls_handshake_bench.cpp
  LINK qtaux_network)
