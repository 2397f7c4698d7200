# TLS handshakes through the shared-port listener, on loopback.
tesmar_benchmark(qtaux_network_tls_handshake_bench ${CMAKE_CURRENT_LIST_DIR}/qtaux_network_tls_handshake_bench.cpp
  QT_MAIN LINK qtaux_network)
# Protocol detection of a request head that arrives in pieces.
tesmar_benchmark(qtaux_network_protocol_detection_bench
  ${CMAKE_CURRENT_LIST_DIR}/qtaux_network_protocol_detection_bench.cpp QT_MAIN LINK qtaux_network)
# Server CPU per TLS handshake and memory per idle TLS connection, next to OpenSSL's own servers (a tool that
# starts the servers and clients as processes of their own; run it without arguments).
tesmar_benchmark(qtaux_network_tls_load ${CMAKE_CURRENT_LIST_DIR}/qtaux_network_tls_load.cpp LINK qtaux_network tesmar::bench_qt_main
  tesmar::bench_tls_clients)
