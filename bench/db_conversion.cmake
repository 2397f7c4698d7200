# Conversion of a generated version 8 database into version 9.
tesmar_benchmark(db_conversion_bench ${CMAKE_CURRENT_LIST_DIR}/db_conversion_bench.cpp QT_MAIN
  LINK zuredu_dovado_app SQLite::SQLite3 Qt6::Core)
