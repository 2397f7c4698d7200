tesmar_fuzzer(entity_properties_fuzzer ${CMAKE_CURRENT_LIST_DIR}/entity_properties_fuzzer.cpp
  LINK tesmar::persistent_data_entities)
