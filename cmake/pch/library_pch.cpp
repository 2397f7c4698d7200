// The owner of the precompiled Qt headers every library shares (tesmar_library_pch in cmake/TesmarTargets.cmake).
// It compiles nothing of its own.
