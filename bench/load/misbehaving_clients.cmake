# The server under clients that misbehave (stop reading, send garbage, break off uploads) while well-behaved ones
# send and receive: nothing of theirs may be lost. bench/README.md says how it is run.
tesmar_benchmark(misbehaving_clients ${CMAKE_CURRENT_LIST_DIR}/misbehaving_clients.cpp
  LINK server_load_support SQLite::SQLite3)
target_sources(misbehaving_clients PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/misbehaving_checks.cpp ${CMAKE_CURRENT_LIST_DIR}/misbehaving_checks.h
  ${CMAKE_CURRENT_LIST_DIR}/misbehaving_garbage.cpp ${CMAKE_CURRENT_LIST_DIR}/misbehaving_garbage.h
  ${CMAKE_CURRENT_LIST_DIR}/misbehaving_worker.cpp ${CMAKE_CURRENT_LIST_DIR}/misbehaving_worker.h)
