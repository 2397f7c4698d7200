# Directory synchronisation of 10,000 entries and 100 directory logins against a slapd the program starts.
tesmar_benchmark(ldap_directory_bench ${CMAKE_CURRENT_LIST_DIR}/ldap_directory_bench.cpp QT_MAIN
  LINK network_message_processor zuredu_dovado_core ldap engine_toolkit tesmar::bench_engine_population engine_impl
    storage_cache Qt6::Core Qt6::Network)
