# Server memory per idle TLS connection of the framed protocol (listener and connection pool, 10,000 connections)
# and server CPU per TLS handshake next to openssl s_server: a tool that starts the server and the clients as
# processes of their own; run it without arguments.
tesmar_benchmark(tls_idle_connections_bench ${CMAKE_CURRENT_LIST_DIR}/tls_idle_connections_bench.cpp
  LINK tcp_connection qtaux_network tesmar::bench_qt_main tesmar::bench_tls_clients OpenSSL::SSL)
