tesmar_benchmark(entity_properties_bench ${CMAKE_CURRENT_LIST_DIR}/entity_properties_bench.cpp
  LINK tesmar::persistent_data_entities)
