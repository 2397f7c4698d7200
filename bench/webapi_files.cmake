# Attachment downloads through the web API measured with wrk: an authenticated GET of a 10 MiB file over TLS
# through the shared-port listener, the kit's HTTP server, the API dispatch and the download handler; a tool of
# its own, run without arguments.
tesmar_benchmark(webapi_files_bench ${CMAKE_CURRENT_LIST_DIR}/webapi_files_bench.cpp
  LINK tesmar::bench_web_api zuredu_dovado_core attachment_file_storage Qt6::Network)
