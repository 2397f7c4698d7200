# Push notifications: payloads built and encrypted for APNs and FCM, and one message queued for a room of 10,000
# phones.
tesmar_benchmark(push_notification_sender_bench ${CMAKE_CURRENT_LIST_DIR}/push_notification_sender_bench.cpp
  QT_MAIN LINK push_notification_sender engine_impl storage_cache storage_impl Qt6::Core)
