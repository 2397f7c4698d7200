# The fan-out of an engine event to the connected clients: a text message created in a room of 1,000 and of
# 10,000 member sessions, each with a connection and its socket worker.
tesmar_benchmark(server_fan_out_bench ${CMAKE_CURRENT_LIST_DIR}/server_fan_out_bench.cpp QT_MAIN
  LINK zuredu_dovado_core tesmar::bench_server
    Qt6::Network)
