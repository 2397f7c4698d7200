# tesmar_library(<name> [LINK <libraries...>] [TEST_LINK <libraries...>])
#
# One folder is one static library: every .cpp/.h beside the CMakeLists.txt (and in impl/) is part of it,
# and the folder itself is its public include directory. In its tests/ folder every *_test.cpp becomes a
# GoogleTest program of its own (<name>_<file>), run by ctest; the other .cpp files there are shared
# fixtures compiled into each of them.
function(tesmar_library name)
  cmake_parse_arguments(ARG "" "" "LINK;TEST_LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.h)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  add_library(tesmar::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  tesmar_target_options(${name})

  tesmar_library_tests(${name} TEST_LINK ${ARG_TEST_LINK})
endfunction()

# tesmar_library_tests(<library> [TEST_LINK <libraries...>]): the test programs of the tests/ folder beside the
# current CMakeLists.txt, one per tests/*_test.cpp, for a library declared there.
function(tesmar_library_tests name)
  cmake_parse_arguments(ARG "" "" "TEST_LINK" ${ARGN})
  if(TESMAR_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB test_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    file(GLOB test_support CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
    list(REMOVE_ITEM test_support ${test_programs})
    foreach(program IN LISTS test_programs)
      get_filename_component(stem ${program} NAME_WE)
      set(test_target ${name}_${stem})
      add_executable(${test_target} ${program} ${test_support})
      target_link_libraries(${test_target} PRIVATE ${name} tesmar::gtest_main ${ARG_TEST_LINK})
      target_include_directories(${test_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_compile_definitions(${test_target} PRIVATE
        TESMAR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
        TESMAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      tesmar_target_options(${test_target})
      gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endforeach()
  endif()
endfunction()

# tesmar_benchmark(<name> <source> LINK <libraries...>)
function(tesmar_benchmark name source)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LINK})
  tesmar_target_options(${name})
endfunction()

# tesmar_fuzzer(<name> <source> LINK <libraries...>): a libFuzzer program, built by the fuzz configuration.
function(tesmar_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  tesmar_target_options(${name})
  set_property(GLOBAL APPEND PROPERTY TESMAR_FUZZERS ${name})
endfunction()
