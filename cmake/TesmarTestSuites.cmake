# One ctest test per GoogleTest suite of a test program.
#
# A test program's start (loading it, the sanitizer's set-up) costs about a second; a suite's fixture may cost more
# (the end-to-end suites start the real server once for all their tests). Running every test in a process of its own
# paid both once per test. ctest now runs one process per suite: `--gtest_filter=<suite>.*`. The suites are listed
# when ctest runs, as GoogleTest's own discovery does, so a program that gains or loses a suite needs no new
# configure. A suite named in OWN_PROCESS_SUITES runs each of its tests in a process of its own instead: for tests of
# what a process holds once (the logger, its open file).
#
# tesmar_discover_test_suites(<target> [LABELS <labels...>] [WORKING_DIRECTORY <dir>]
#                             [OWN_PROCESS_SUITES <suites...>])
function(tesmar_discover_test_suites target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "LABELS;OWN_PROCESS_SUITES" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # (The list's name changes with what it holds, so that a tree listed before is listed again.)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_list.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(tesmar_program [==[$<TARGET_FILE:${target}>]==])
set(tesmar_list_file [==[${list_file}]==])
set(tesmar_working_directory [==[${ARG_WORKING_DIRECTORY}]==])
set(tesmar_labels [==[${ARG_LABELS}]==])
set(tesmar_own_process_suites [==[${ARG_OWN_PROCESS_SUITES}]==])
set(tesmar_include_file [==[${include_file}]==])
include([==[${TESMAR_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
