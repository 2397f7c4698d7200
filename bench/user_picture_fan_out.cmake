# A user's picture of almost 6 MB set in a room of 1,000 members of whom 200 are connected: the change through its
# request handler to the frames every reader's worker has written.
tesmar_benchmark(user_picture_fan_out_bench ${CMAKE_CURRENT_LIST_DIR}/user_picture_fan_out_bench.cpp QT_MAIN
  LINK network_message_processor zuredu_dovado_core tesmar::bench_server
    Qt6::Gui Qt6::Network)
