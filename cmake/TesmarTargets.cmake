# Target helpers shared by every folder.
#
# tesmar_library(<name> [LINK <libraries...>] [TEST_LINK <libraries...>])
#
# One folder is one library (static, or shared with TESMAR_SHARED_LIBS): every .cpp/.h beside the CMakeLists.txt (and in impl/) is part of it,
# and the folder itself is its public include directory. Headers in impl/ belong to the library alone; other
# libraries include only the headers beside the CMakeLists.txt. With IMPL_TREE, impl/ may hold subfolders (one per
# group of classes), whose files are part of the library too; impl/ is then a private include directory, so those
# files include each other as "<group>/<file>.h". NO_UNITY compiles the library's sources one by one even in a unity
# build: for a library whose files give the same private names to different things. OWN_PROCESS_SUITES names test
# suites whose tests each need a process of their own (TesmarTestSuites.cmake). TSAN_TESTS names the test files
# (tests/*_test.cpp) that the ThreadSanitizer build compiles, where the others cannot run there (without it, all).
function(tesmar_library name)
  cmake_parse_arguments(ARG "IMPL_TREE;NO_UNITY" "" "LINK;TEST_LINK;OWN_PROCESS_SUITES;TSAN_TESTS" ${ARGN})
  if(ARG_IMPL_TREE)
    file(GLOB_RECURSE impl_sources CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.h)
  else()
    file(GLOB impl_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.h)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(APPEND sources ${impl_sources})
  if(NOT sources)
    return()
  endif()
  add_library(${name} ${TESMAR_LIBRARY_KIND} ${sources})
  add_library(tesmar::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_IMPL_TREE)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/impl)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  if(ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  tesmar_target_options(${name})
  tesmar_coverage_options(${name})
  tesmar_library_pch(${name} ${ARG_LINK})
  tesmar_automoc_if_needed(${name})

  tesmar_library_tests(${name} TEST_LINK ${ARG_TEST_LINK} OWN_PROCESS_SUITES ${ARG_OWN_PROCESS_SUITES}
    TSAN_TESTS ${ARG_TSAN_TESTS})
endfunction()

# tesmar_library_tests(<library> [TEST_LINK <libraries...>]): the tests of the tests/ folder beside the current
# CMakeLists.txt. Every tests/*_test.cpp goes into one GoogleTest program, <library>_tests, whose tests ctest lists
# suite by suite. The other sources there (fixtures, helpers) form <library>_test_support, a static library compiled once,
# which the tests of a library above may link too (TEST_LINK <library>_test_support).
function(tesmar_library_tests name)
  cmake_parse_arguments(ARG "" "" "TEST_LINK;OWN_PROCESS_SUITES;TSAN_TESTS" ${ARGN})
  if(NOT TESMAR_TESTS OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  list(REMOVE_ITEM support_sources ${test_sources})
  if(TESMAR_TSAN AND ARG_TSAN_TESTS)
    list(TRANSFORM ARG_TSAN_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/tests/)
    set(test_sources ${ARG_TSAN_TESTS})
  endif()
  if(NOT test_sources)
    return()
  endif()

  set(test_definitions
    TESMAR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
    TESMAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(support_target ${name})
  if(support_sources)
    set(support_target ${name}_test_support)
    add_library(${support_target} STATIC ${support_sources})
    target_link_libraries(${support_target} PUBLIC ${name} tesmar::gtest_main ${ARG_TEST_LINK})
    target_include_directories(${support_target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    # The library's tests see its private headers too.
    target_include_directories(${support_target} PRIVATE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${support_target} PRIVATE ${test_definitions})
    tesmar_target_options(${support_target})
    tesmar_test_pch(${support_target})
    tesmar_automoc_if_needed(${support_target})
  endif()

  # The ThreadSanitizer build tests only the libraries that run threads of their own; the test support of the
  # others stays, for the tests above them.
  if(TESMAR_TSAN AND NOT name IN_LIST TESMAR_TSAN_LIBRARIES)
    return()
  endif()

  set(test_target ${name}_tests)
  add_executable(${test_target} ${test_sources})
  target_link_libraries(${test_target} PRIVATE ${support_target} ${name} tesmar::gtest_main ${ARG_TEST_LINK})
  target_include_directories(${test_target} PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${test_target} PRIVATE ${test_definitions})
  tesmar_target_options(${test_target})
  tesmar_test_pch(${test_target})
  tesmar_automoc_if_needed(${test_target})
  set_property(GLOBAL APPEND PROPERTY TESMAR_TEST_PROGRAMS ${test_target})
  tesmar_discover_test_suites(${test_target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} LABELS ${name}
    OWN_PROCESS_SUITES ${ARG_OWN_PROCESS_SUITES})
endfunction()

# tesmar_benchmark(<name> <source> [QT_MAIN] LINK <libraries...>): QT_MAIN links the shared main that runs the
# benchmarks inside a QCoreApplication (bench/support/bench_support.h); without it the source brings its own.
function(tesmar_benchmark name source)
  cmake_parse_arguments(ARG "QT_MAIN" "" "LINK" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LINK})
  if(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE tesmar::bench_qt_main)
  endif()
  tesmar_target_options(${name})
  tesmar_builds_on_qt(on_qt ${ARG_LINK})
  if(ARG_QT_MAIN OR on_qt)
    tesmar_benchmark_pch(${name})
  endif()
  tesmar_automoc_if_needed(${name})
endfunction()

# Benchmark code that builds on Qt shares the precompiled Google Benchmark and Qt headers of the benchmarks' shared
# main (a program without Qt compiles as a position-independent executable, which those headers do not fit).
function(tesmar_benchmark_pch target)
  if(TESMAR_PCH)
    target_precompile_headers(${target} REUSE_FROM tesmar_bench_qt_main)
  endif()
endfunction()

# tesmar_builds_on_qt(<result> <libraries...>): whether any of the libraries is Qt or links it, directly or through
# the libraries it links.
function(tesmar_builds_on_qt result)
  set(found FALSE)
  foreach(library IN LISTS ARGN)
    if(library MATCHES "^Qt6::")
      set(found TRUE)
    elseif(TARGET ${library})
      get_target_property(aliased ${library} ALIASED_TARGET)
      if(aliased)
        set(library ${aliased})
      endif()
      get_target_property(linked ${library} INTERFACE_LINK_LIBRARIES)
      if(linked)
        tesmar_builds_on_qt(found ${linked})
      endif()
    endif()
    if(found)
      break()
    endif()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# tesmar_fuzzer(<name> <source> LINK <libraries...>): a libFuzzer program, built by the fuzz configuration.
function(tesmar_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  tesmar_target_options(${name})
  tesmar_coverage_options(${name})
  set_property(GLOBAL APPEND PROPERTY TESMAR_FUZZERS ${name})
endfunction()

# tesmar_private_headers(<target> <library>): lets a fuzzer of <library> include its impl/ headers, for an internal
# parser that it drives directly. Benchmarks reach what they need through the library's public headers.
function(tesmar_private_headers target library)
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
endfunction()

# moc resolves every #include it meets by trying each include directory in turn, and through Qt's headers it reads
# the whole standard library: about a second of a core per header with the hundred include directories of our larger
# libraries, most of it spent there. The standard library declares no Qt object and no macro that a class handed to
# moc uses, so moc runs without the compiler's own include directories (it skips an #include it cannot find) and
# writes the same code in a fifteenth of the time. tesmar_moc_without_system_headers(<result>) makes that wrapper
# once per build tree and returns its path.
function(tesmar_moc_without_system_headers result)
  set(wrapper ${CMAKE_BINARY_DIR}/tesmar_moc)
  get_property(made GLOBAL PROPERTY TESMAR_MOC_WRAPPER_MADE)
  if(NOT made)
    get_target_property(moc Qt6::moc LOCATION)
    set(patterns "")
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      string(APPEND patterns "    \"-I${dir}\") continue ;;\n")
    endforeach()
    file(WRITE ${wrapper}.in "#!/bin/sh\n# Runs moc without the compiler's own include directories (cmake/TesmarTargets.cmake says why).\n"
      "for arg do\n  shift\n  case \"$arg\" in\n${patterns}  esac\n  set -- \"$@\" \"$arg\"\ndone\n"
      "exec \"${moc}\" \"$@\"\n")
    configure_file(${wrapper}.in ${wrapper} COPYONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL PROPERTY TESMAR_MOC_WRAPPER_MADE TRUE)
  endif()
  set(${result} ${wrapper} PARENT_SCOPE)
endfunction()

# Runs moc only for targets that declare Qt object classes; the rest are plain C++ and skip the automoc step.
function(tesmar_automoc_if_needed target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    if(source MATCHES "\\.(h|cpp)$" AND EXISTS ${source})
      file(STRINGS ${source} qt_object_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(qt_object_lines)
        tesmar_moc_without_system_headers(moc)
        set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOMOC_EXECUTABLE ${moc})
        return()
      endif()
    endif()
  endforeach()
endfunction()

# The heavy Qt headers almost every library includes, precompiled once for every library that builds on Qt (directly
# or through one of our libraries): each library of its own would compile them again, for about as long as the few
# combined units of a library take to compile.
function(tesmar_library_pch target)
  if(NOT TESMAR_PCH)
    return()
  endif()
  foreach(library IN LISTS ARGN)
    if(library MATCHES "^Qt6::" OR TARGET tesmar::${library})
      target_precompile_headers(${target} REUSE_FROM tesmar_library_pch)
      return()
    endif()
  endforeach()
endfunction()

# tesmar_library_pch_owner(): the target whose precompiled headers every library reuses. It has the libraries'
# options, so that its headers fit theirs.
function(tesmar_library_pch_owner)
  if(NOT TESMAR_PCH)
    return()
  endif()
  add_library(tesmar_library_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/library_pch.cpp)
  target_link_libraries(tesmar_library_pch PRIVATE Qt6::Core)
  tesmar_target_options(tesmar_library_pch)
  tesmar_coverage_options(tesmar_library_pch)
  target_precompile_headers(tesmar_library_pch PRIVATE <QByteArray> <QString> <QList> <QHash> <QMap> <QObject> <QDebug>)
endfunction()

# Test code shares the precompiled GoogleTest and Qt headers of the test entry point's library.
function(tesmar_test_pch target)
  if(TESMAR_PCH)
    target_precompile_headers(${target} REUSE_FROM tesmar_gtest_main)
  endif()
endfunction()
