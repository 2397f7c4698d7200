tesmar_fuzzer(text_values_fuzzer ${CMAKE_CURRENT_LIST_DIR}/text_values_fuzzer.cpp LINK tesmar::qtaux_core_base)
