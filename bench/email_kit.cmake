tesmar_benchmark(email_kit_bench ${CMAKE_CURRENT_LIST_DIR}/email_kit_bench.cpp QT_MAIN LINK email_kit Qt6::Network)
target_compile_definitions(email_kit_bench PRIVATE EMAIL_KIT_PEER_DIR="${PROJECT_SOURCE_DIR}/email_kit/tests")
