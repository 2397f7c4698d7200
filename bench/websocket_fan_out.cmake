# Delivery of one posted message to 1,000 browsers over their WebSocket event streams: the shared-port listener
# over TLS, the WebSocket server and its connections in this process, the browsers in Python processes
# (websocket_fan_out_clients.py); a tool of its own, run without arguments.
tesmar_benchmark(websocket_fan_out_bench ${CMAKE_CURRENT_LIST_DIR}/websocket_fan_out_bench.cpp
  LINK tesmar::bench_server http_request_processor zuredu_dovado_core Qt6::WebSockets Qt6::Network)
target_compile_definitions(websocket_fan_out_bench PRIVATE
  TESMAR_WEBSOCKET_FAN_OUT_CLIENTS="${CMAKE_CURRENT_LIST_DIR}/websocket_fan_out_clients.py")
