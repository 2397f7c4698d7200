tesmar_fuzzer(data_frame_fuzzer ${CMAKE_CURRENT_LIST_DIR}/data_frame_fuzzer.cpp LINK tesmar::qtaux_core_base)
