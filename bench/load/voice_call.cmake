# The server program's voice relay under a call of talkers and listeners logged in over TLS, with UDP clients on
# 127.0.0.1; bench/README.md says how it is run.
tesmar_benchmark(voice_call ${CMAKE_CURRENT_LIST_DIR}/voice_call.cpp LINK server_load_support qtaux_network)
