# Authenticated web API requests measured with wrk: a page of a room's messages as JSON through the shared-port
# listener over TLS, the kit's HTTP server, the API dispatch and the request handler; a tool of its own, run
# without arguments.
tesmar_benchmark(webapi_requests_bench ${CMAKE_CURRENT_LIST_DIR}/webapi_requests_bench.cpp
  LINK tesmar::bench_web_api zuredu_dovado_core engine_toolkit Qt6::Network)
