# The HTTP server kit next to nginx: requests and bytes per second for a small and a 10 MiB file, plain and TLS,
# with wrk, and the peak memory of a 1 GiB multipart upload (a tool that starts the servers and clients as
# processes of their own; run it without arguments).
tesmar_benchmark(http_server_core_bench ${CMAKE_CURRENT_LIST_DIR}/http_server_core_bench.cpp
  LINK http_server_core qtaux_network)
