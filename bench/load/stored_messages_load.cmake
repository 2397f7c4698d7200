# The server on a large stored history: pages, creates and read marks at a fixed request rate, with each kind's
# response time (bench/README.md says how it is run).
tesmar_benchmark(stored_messages_load ${CMAKE_CURRENT_LIST_DIR}/stored_messages_load.cpp LINK server_load_support
  sqlite_kit)
target_sources(stored_messages_load PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/stored_rooms.cpp ${CMAKE_CURRENT_LIST_DIR}/stored_rooms.h
  ${CMAKE_CURRENT_LIST_DIR}/stored_worker.cpp ${CMAKE_CURRENT_LIST_DIR}/stored_worker.h)
