# The web upload of a large file and the main thread's latency for the other users meanwhile (bench/README.md says
# how it is run).
tesmar_benchmark(web_upload_latency ${CMAKE_CURRENT_LIST_DIR}/web_upload_latency.cpp LINK server_load_support tesmar::bench_qt_main)
