# A 100 MiB attachment uploaded and downloaded in 1 MiB chunks through the attachment file storage, against cp.
tesmar_benchmark(attachment_transfer_bench ${CMAKE_CURRENT_LIST_DIR}/attachment_transfer_bench.cpp QT_MAIN
  LINK attachment_file_storage tesmar::bench_engine_population Qt6::Core)
