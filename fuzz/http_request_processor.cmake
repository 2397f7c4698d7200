# The web API's route matcher and credential parsing.
tesmar_fuzzer(http_request_processor_fuzzer ${CMAKE_CURRENT_LIST_DIR}/http_request_processor_fuzzer.cpp
  LINK http_request_processor http_server_core Qt6::Core)
tesmar_private_headers(http_request_processor_fuzzer http_request_processor)
