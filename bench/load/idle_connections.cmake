# What idle TLS connections (TLS and protocol handshake done, then only pings) cost the server program: its memory
# and CPU per connection; bench/README.md says how it is run.
tesmar_benchmark(idle_connections ${CMAKE_CURRENT_LIST_DIR}/idle_connections.cpp LINK server_load_support)
