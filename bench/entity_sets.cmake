tesmar_benchmark(entity_sets_bench ${CMAKE_CURRENT_LIST_DIR}/entity_sets_bench.cpp LINK tesmar::persistent_data_entities)
