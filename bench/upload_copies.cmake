# The copies of web uploads beside the clients' pages: files staged through the attachment file storage while the
# main thread times round trips through the global thread pool, where pages are cut and encoded; a tool of its own.
tesmar_benchmark(upload_copies_bench ${CMAKE_CURRENT_LIST_DIR}/upload_copies_bench.cpp
  LINK tesmar::bench_server attachment_file_storage qtaux_core_middle Qt6::Core)
