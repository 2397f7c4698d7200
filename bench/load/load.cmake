# The load tools: the real server program under thousands of TLS clients (logins, rooms, messages at a rate, read
# marks), with create-to-delivery times and the server's CPU and memory from /proc. Build them in a Release tree;
# bench/README.md says how each scenario is run.

# What the load programs share: the server process and its readings, the administrator's client, the clients'
# connections and worker threads, and the report's figures and options.
add_library(server_load_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/admin_client.cpp ${CMAKE_CURRENT_LIST_DIR}/admin_client.h
  ${CMAKE_CURRENT_LIST_DIR}/load_connection.cpp ${CMAKE_CURRENT_LIST_DIR}/load_connection.h
  ${CMAKE_CURRENT_LIST_DIR}/load_report.cpp ${CMAKE_CURRENT_LIST_DIR}/load_report.h
  ${CMAKE_CURRENT_LIST_DIR}/load_server.cpp ${CMAKE_CURRENT_LIST_DIR}/load_server.h
  ${CMAKE_CURRENT_LIST_DIR}/load_session_worker.cpp ${CMAKE_CURRENT_LIST_DIR}/load_session_worker.h
  ${CMAKE_CURRENT_LIST_DIR}/load_udp.h
  ${CMAKE_CURRENT_LIST_DIR}/load_worker.cpp ${CMAKE_CURRENT_LIST_DIR}/load_worker.h
  ${CMAKE_CURRENT_LIST_DIR}/server_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/server_probe.h)
target_include_directories(server_load_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_load_support PUBLIC client_server_protocol qtaux_core_base tesmar::bench_tls_clients
  OpenSSL::SSL Qt6::Core Qt6::Network)
tesmar_target_options(server_load_support)
tesmar_benchmark_pch(server_load_support)
tesmar_automoc_if_needed(server_load_support)

tesmar_benchmark(server_load ${CMAKE_CURRENT_LIST_DIR}/server_load.cpp LINK server_load_support)

# Each further load program of this folder declares itself in a *.cmake file of its own.
file(GLOB load_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM load_parts ${CMAKE_CURRENT_LIST_FILE})
foreach(part IN LISTS load_parts)
  include(${part})
endforeach()
