tesmar_fuzzer(client_server_protocol_fuzzer ${CMAKE_CURRENT_LIST_DIR}/client_server_protocol_fuzzer.cpp
  LINK tesmar::client_server_protocol)
