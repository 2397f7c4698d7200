# Attachment downloads through the web API measured with wrk: an authenticated GET of a 10 MiB file over TLS
# through the shared-port listener, the kit's HTTP server, the API dispatch and the download handler; a tool of
# its own, run without arguments.
tesmar_benchmark(webapi_files_bench ${CMAKE_CURRENT_LIST_DIR}/webapi_files_bench.cpp
  LINK http_request_processor zuredu_dovado_core attachment_file_storage qtaux_network tesmar::bench_engine_population
    Qt6::Network)
tesmar_private_headers(webapi_files_bench http_request_processor)
