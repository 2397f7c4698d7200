# Read by ctest for every test program (TesmarTestSuites.cmake): lists the program's GoogleTest suites when the
# program is newer than the list, then adds one test per suite. Set by the caller: tesmar_program, tesmar_list_file,
# tesmar_include_file, tesmar_working_directory, tesmar_labels, tesmar_own_process_suites (suites whose tests get
# one test, and so one process, each).

get_filename_component(tesmar_program_name "${tesmar_program}" NAME)
if(NOT EXISTS "${tesmar_program}")
  add_test("${tesmar_program_name}_NOT_BUILT" "${tesmar_program}")
  return()
endif()

if(NOT EXISTS "${tesmar_list_file}" OR "${tesmar_program}" IS_NEWER_THAN "${tesmar_list_file}"
   OR "${tesmar_include_file}" IS_NEWER_THAN "${tesmar_list_file}")
  execute_process(COMMAND "${tesmar_program}" --gtest_list_tests
    WORKING_DIRECTORY "${tesmar_working_directory}"
    TIMEOUT 600
    OUTPUT_VARIABLE tesmar_output ERROR_VARIABLE tesmar_error RESULT_VARIABLE tesmar_result)
  if(NOT tesmar_result EQUAL 0)
    # A program that cannot even list its tests fails as one test, with what it said.
    string(REPLACE "]==]" "] ==]" tesmar_error "${tesmar_error}")
    file(WRITE "${tesmar_list_file}.failed"
      "add_test([==[${tesmar_program_name}_LIST_FAILED]==] [==[${CMAKE_COMMAND}]==] -E echo "
      "[==[${tesmar_program_name} --gtest_list_tests ended with ${tesmar_result}: ${tesmar_error}]==])\n"
      "set_tests_properties([==[${tesmar_program_name}_LIST_FAILED]==] PROPERTIES WILL_FAIL TRUE)\n")
    include("${tesmar_list_file}.failed")
    file(REMOVE "${tesmar_list_file}.failed")
    return()
  endif()

  string(REPLACE ";" "," tesmar_output "${tesmar_output}")
  string(REPLACE "\n" ";" tesmar_lines "${tesmar_output}")
  set(tesmar_script "")
  set(tesmar_own_process -1)
  foreach(tesmar_line IN LISTS tesmar_lines)
    # A suite's line starts at the first column and ends its name with a dot (typed suites add a comment); its
    # tests follow, indented (parameterized ones add a comment too).
    # (ctest reads this file without the project's policies: no IN_LIST.)
    if(tesmar_line MATCHES "^([^ #.][^ #]*)\\.( .*)?$")
      set(tesmar_suite "${CMAKE_MATCH_1}")
      list(FIND tesmar_own_process_suites "${tesmar_suite}" tesmar_own_process)
      if(tesmar_suite MATCHES "^DISABLED_" OR tesmar_own_process GREATER -1)
        continue()
      endif()
      set(tesmar_name "${tesmar_suite}")
      set(tesmar_filter "${tesmar_suite}.*")
    elseif(tesmar_line MATCHES "^  ([^ #]+)" AND tesmar_own_process GREATER -1)
      set(tesmar_test "${CMAKE_MATCH_1}")
      if(tesmar_test MATCHES "^DISABLED_")
        continue()
      endif()
      set(tesmar_name "${tesmar_suite}.${tesmar_test}")
      set(tesmar_filter "${tesmar_name}")
    else()
      continue()
    endif()
    string(APPEND tesmar_script
      "add_test([==[${tesmar_name}]==] [==[${tesmar_program}]==] [==[--gtest_filter=${tesmar_filter}]==])\n"
      "set_tests_properties([==[${tesmar_name}]==] PROPERTIES WORKING_DIRECTORY [==[${tesmar_working_directory}]==]"
      " LABELS [==[${tesmar_labels}]==])\n")
  endforeach()
  file(WRITE "${tesmar_list_file}" "${tesmar_script}")
endif()
include("${tesmar_list_file}")
