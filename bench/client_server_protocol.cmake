tesmar_benchmark(client_server_protocol_bench ${CMAKE_CURRENT_LIST_DIR}/client_server_protocol_bench.cpp QT_MAIN
  LINK tesmar::client_server_protocol)
tesmar_benchmark(session_messages_bench ${CMAKE_CURRENT_LIST_DIR}/session_messages_bench.cpp QT_MAIN
  LINK tesmar::client_server_protocol)
