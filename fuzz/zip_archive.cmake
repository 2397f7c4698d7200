tesmar_fuzzer(zip_archive_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/zip_archive_fuzzer.cpp LINK zip_archive)
