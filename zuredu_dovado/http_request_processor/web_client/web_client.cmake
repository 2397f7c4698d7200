# The browser client: its sources are zipped at build time under "tesmar_web_client/" and compiled into the web layer
# as the resource ":/http_request_processor_impl/tesmar_web_client.zip". The archive is deflated already, so the
# resource keeps it without compression of its own.
if(NOT TARGET http_request_processor)
  return()
endif()

find_program(TESMAR_ZIP_PROGRAM zip)
if(NOT TESMAR_ZIP_PROGRAM)
  message(FATAL_ERROR "The browser client is zipped with the zip command (Debian package zip; scripts/setup installs it)")
endif()

set(web_client_dir ${CMAKE_CURRENT_LIST_DIR})
set(web_client_files index.html favicon.ico app.js markup.js style.css)
set(web_client_stage ${CMAKE_CURRENT_BINARY_DIR}/web_client_stage)
set(web_client_zip ${CMAKE_CURRENT_BINARY_DIR}/web_client_zip/tesmar_web_client.zip)

set(web_client_sources)
foreach(file IN LISTS web_client_files)
  list(APPEND web_client_sources ${web_client_dir}/${file})
endforeach()

# A fresh staging folder each time, so a file removed from the list leaves the archive too; -X leaves out the
# owner and extra time fields.
add_custom_command(
  OUTPUT ${web_client_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_client_stage} ${web_client_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web_client_stage}/tesmar_web_client
  COMMAND ${CMAKE_COMMAND} -E copy ${web_client_sources} ${web_client_stage}/tesmar_web_client/
  COMMAND ${CMAKE_COMMAND} -E chdir ${web_client_stage} ${TESMAR_ZIP_PROGRAM} -q -X -9 -r ${web_client_zip} tesmar_web_client
  DEPENDS ${web_client_sources} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Zipping the browser client"
  VERBATIM)
set_source_files_properties(${web_client_zip} PROPERTIES GENERATED TRUE)

qt_add_resources(http_request_processor tesmar_web_client
  PREFIX /http_request_processor_impl
  BASE ${CMAKE_CURRENT_BINARY_DIR}/web_client_zip
  FILES ${web_client_zip}
  OPTIONS -no-compress)
