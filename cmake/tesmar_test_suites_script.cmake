# Read by ctest for every test program (TesmarTestSuites.cmake): lists the program's GoogleTest suites when the
# program is newer than the list, then adds one test per suite, with its time-out. Set by the caller: tesmar_program,
# tesmar_list_file, tesmar_include_file, tesmar_working_directory, tesmar_labels, tesmar_own_process_suites (suites
# whose tests get one test, and so one process, each).

# A suite's time-out is its expected time on a quick machine at the time factor 1, in seconds, times the factor ctest
# runs with (TESMAR_TEST_TIME_FACTOR, which scripts/test sets from the build, the cores and the machine's load). The
# expected time is generous, since only a suite that hangs should meet it: the default, or the suite's own below
# where it runs longer (a test of a suite named to run in a process of its own gets its suite's).
set(tesmar_default_seconds 120)
# The end-to-end suites that drive the real program longest: many password logins, browsers' sessions, floods of
# hundreds of megabytes. (The first four outlasted 120 s at the factor of a machine at load 25 to 64.)
set(tesmar_seconds_E2eWebTest 300)
set(tesmar_seconds_E2eWebLoginLockoutTest 300)
set(tesmar_seconds_E2eHostileLoginsTest 300)
set(tesmar_seconds_E2eHostileFanOutTest 480)
set(tesmar_seconds_E2eHostileFramedTest 300)
set(tesmar_seconds_E2eAcknowledgedWritesTest 240)
set(tesmar_seconds_E2eStopUnderLoadTest 300)
set(tesmar_seconds_E2eHostileSnapshotsTest 240)
set(tesmar_seconds_E2eHostileWebDoorsTest 240)
set(tesmar_seconds_E2eHostileWideFramesTest 240)
set(tesmar_seconds_EveryList/E2eHostileIdListTableTest 360)
# A dozen starts of their own servers each, with restores and links between them (about 100 s at the factor 6 of
# a machine at load 30).
set(tesmar_seconds_E2eRestoreOrderTest 300)
set(tesmar_seconds_E2eStorageAccessTest 240)
# The thumbnails suite sets the pictures of 400 users of its own for its floods.
set(tesmar_seconds_E2eHostileThumbnailsTest 900)
set(tesmar_seconds_E2eHostileLargePagesTest 240)
set(tesmar_seconds_E2eLargeClearingTest 240)
set(tesmar_seconds_E2eHostileLongBodiesTest 240)
# Six hundred users of their own with megabyte pictures, made through the server before its restart.
set(tesmar_seconds_E2eThumbnailsOfAStoredDatabaseTest 900)
# Thousands of connections guessing passwords, three floods in a row (340 s under ThreadSanitizer at factor 16).
set(tesmar_seconds_Floods/E2eHostileLoginFloodTest 300)
# Hundreds of connections sending megabyte bodies, twice (170 s a case under ThreadSanitizer at factor 16).
set(tesmar_seconds_Bodies/E2eHostileHeldBodiesTest 300)
# The end-to-end suites that hold another user's latency against a bound while they attack: each takes half of the
# processors ctest may use, so that the other suites running beside it leave the server and its bystanders room (a
# run of every suite at once on eight cores made the picture fan-out and the snapshot flood miss their bounds).
set(tesmar_latency_suites E2eHostileDirectoryPeersTest E2eHostileFanOutTest E2eHostileFramedTest
  E2eHostileSnapshotsTest E2eHostileWebDoorsTest E2eHostileWideFramesTest E2eHostilePageAttachmentsTest
  E2eLongLoginNamesTest EveryList/E2eHostileIdListTableTest E2eHostileThumbnailsTest E2eHostileLargePagesTest
  E2eLargeClearingTest E2eHostileLongBodiesTest Floods/E2eHostileOneUserTest Floods/E2eHostileLoginFloodTest
  Bodies/E2eHostileHeldBodiesTest E2eClearingCostsTest E2eHostileManyAddressesTest)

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
      " LABELS [==[${tesmar_labels}]==])\n"
      "list(APPEND tesmar_listed_tests [==[${tesmar_name}]==])\n")
  endforeach()
  file(WRITE "${tesmar_list_file}" "${tesmar_script}")
endif()
set(tesmar_listed_tests "")
include("${tesmar_list_file}")

# The time-outs are set here, not in the list, so that they follow the factor of each run and the table above.
set(tesmar_factor 1)
if("$ENV{TESMAR_TEST_TIME_FACTOR}" MATCHES "^0*[1-9][0-9]*$")
  set(tesmar_factor "$ENV{TESMAR_TEST_TIME_FACTOR}")
endif()
foreach(tesmar_name IN LISTS tesmar_listed_tests)
  string(REGEX REPLACE "\\..*$" "" tesmar_suite "${tesmar_name}")
  set(tesmar_seconds ${tesmar_default_seconds})
  if(DEFINED tesmar_seconds_${tesmar_suite})
    set(tesmar_seconds ${tesmar_seconds_${tesmar_suite}})
  endif()
  math(EXPR tesmar_timeout "${tesmar_seconds} * ${tesmar_factor}")
  set_tests_properties("${tesmar_name}" PROPERTIES TIMEOUT ${tesmar_timeout})
  list(FIND tesmar_latency_suites "${tesmar_suite}" tesmar_latency_index)
  if(NOT tesmar_latency_index EQUAL -1)
    set_tests_properties("${tesmar_name}" PROPERTIES PROCESSORS 4)
  endif()
endforeach()
