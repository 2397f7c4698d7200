tesmar_fuzzer(arg_list_fuzzer ${CMAKE_CURRENT_LIST_DIR}/arg_list_fuzzer.cpp LINK tesmar::qtaux_core_base)
tesmar_fuzzer(arg_map_fuzzer ${CMAKE_CURRENT_LIST_DIR}/arg_map_fuzzer.cpp LINK tesmar::qtaux_core_base)
