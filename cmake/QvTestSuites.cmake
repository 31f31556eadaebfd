# Run after a test executable is built (cmake -P): lists its GoogleTest suites and writes a CTest file
# with one test per suite, named after the suite and running only that suite's cases.
# In: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_TIMEOUT, CTEST_FILE. The suites are also listed in the
# variable <program>_TESTS, as gtest_discover_tests lists its cases.
cmake_policy(SET CMP0057 NEW)
execute_process(
  COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
  WORKING_DIRECTORY ${TEST_WORKING_DIR}
  TIMEOUT 60
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE ${CTEST_FILE})
  message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests (${result}):\n${output}\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${output}")
set(content "")
set(suites "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with '.', before any "# TypeParam" note; its
  # cases follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite IN_LIST suites)
      continue()
    endif()
    list(APPEND suites "${suite}")
    string(APPEND content
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " TIMEOUT ${TEST_TIMEOUT})\n")
  endif()
endforeach()
if(NOT suites)
  file(REMOVE ${CTEST_FILE})
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suite:\n${output}")
endif()
get_filename_component(program ${TEST_EXECUTABLE} NAME)
string(APPEND content "set(${program}_TESTS [==[${suites}]==])\n")
file(WRITE ${CTEST_FILE} "${content}")
