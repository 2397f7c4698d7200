# The web API's route matcher and credential parsing, built from their own sources: the fuzz build need not
# compile the server behind the web API.
set(http_request_processor_impl_dir ${PROJECT_SOURCE_DIR}/zuredu_dovado/http_request_processor/impl)
tesmar_fuzzer(http_request_processor_fuzzer ${CMAKE_CURRENT_LIST_DIR}/http_request_processor_fuzzer.cpp
  LINK http_server_core Qt6::Core)
target_sources(http_request_processor_fuzzer PRIVATE
  ${http_request_processor_impl_dir}/routes/web_api_route.cpp
  ${http_request_processor_impl_dir}/authentication/authorization_header.cpp
  ${http_request_processor_impl_dir}/request_context/secret_hex.cpp)
target_include_directories(http_request_processor_fuzzer PRIVATE ${http_request_processor_impl_dir})
