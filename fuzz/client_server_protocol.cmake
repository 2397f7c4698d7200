tesmar_fuzzer(client_server_protocol_fuzzer ${CMAKE_CURRENT_LIST_DIR}/client_server_protocol_fuzzer.cpp
  LINK tesmar::client_server_protocol)
# The fuzzer drives the library's own serializers in impl/, so it sees the library's private headers.
target_include_directories(client_server_protocol_fuzzer PRIVATE
  $<TARGET_PROPERTY:client_server_protocol,INCLUDE_DIRECTORIES>)
