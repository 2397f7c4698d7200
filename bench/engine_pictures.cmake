# The user picture engine's thumbnails over the storage cache and the SQLite storage, on a real file.
tesmar_benchmark(engine_pictures_bench ${CMAKE_CURRENT_LIST_DIR}/engine_pictures_bench.cpp QT_MAIN
  LINK engine_impl storage_cache storage_impl Qt6::Core Qt6::Gui)
