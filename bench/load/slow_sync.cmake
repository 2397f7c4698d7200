# A preloaded stand-in for a slow disk: every fsync and fdatasync of the server sleeps first (slow_sync.c).
add_library(tesmar_slow_sync SHARED ${CMAKE_CURRENT_LIST_DIR}/slow_sync.c)
target_link_libraries(tesmar_slow_sync PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(tesmar_slow_sync PROPERTIES UNITY_BUILD OFF)
