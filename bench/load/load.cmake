# The load tool: the real server program under thousands of TLS clients (logins, rooms, messages at a rate, read
# marks), with create-to-delivery times and the server's CPU and memory from /proc. Build it in a Release tree;
# bench/README.md says how each scenario is run.
tesmar_benchmark(server_load ${CMAKE_CURRENT_LIST_DIR}/server_load.cpp
  LINK client_server_protocol qtaux_core_base tesmar::bench_tls_clients OpenSSL::SSL Qt6::Core Qt6::Network)
target_sources(server_load PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/admin_client.cpp ${CMAKE_CURRENT_LIST_DIR}/admin_client.h
  ${CMAKE_CURRENT_LIST_DIR}/load_connection.cpp ${CMAKE_CURRENT_LIST_DIR}/load_connection.h
  ${CMAKE_CURRENT_LIST_DIR}/load_worker.cpp ${CMAKE_CURRENT_LIST_DIR}/load_worker.h
  ${CMAKE_CURRENT_LIST_DIR}/server_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/server_probe.h)
target_include_directories(server_load PRIVATE ${CMAKE_CURRENT_LIST_DIR})
