include(GoogleTest)

# Test files are built without optimisation: they are mostly assertion macros, which -O1 takes three
# times as long to compile for no gain, while the code under test keeps the build's own flags.
set(QV_TEST_COMPILE_OPTIONS -O0)
# ccache caches a file compiled with a precompiled header when GCC marks the header in its
# preprocessed text (and ccache's sloppiness allows pch_defines and time_macros: scripts/test sets it).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QV_TEST_COMPILE_OPTIONS -fpch-preprocess)
endif()

# The precompiled header every test executable shares: GoogleTest and the machine fixture are most of
# what a test file parses (GoogleMock, which few use, would make it a third larger for all). Made once, on first use, in a target of its own
# compiled as the tests are (an executable too, as the header is only used with the same code model).
function(qv_test_precompiled_header out)
  if(NOT TARGET qv_test_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qv_test_pch.cpp
         CONTENT "// The test executables reuse this target's precompiled header.\nint main() { return 0; }\n")
    add_executable(qv_test_pch ${CMAKE_BINARY_DIR}/qv_test_pch.cpp)
    target_compile_options(qv_test_pch PRIVATE ${QV_TEST_COMPILE_OPTIONS})
    target_link_libraries(qv_test_pch PRIVATE qv_platform_testing GTest::gtest)
    target_precompile_headers(qv_test_pch PRIVATE <gtest/gtest.h> [["platform/testing/machine_fixture.h"]])
  endif()
  set(${out} qv_test_pch PARENT_SCOPE)
endfunction()

# The script that lists a test executable's suites for CTest after each build.
set(QV_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QvTestSuites.cmake)

# qv_add_test(NAME [EACH_CASE] SOURCES... LIBS...) - one GoogleTest executable registered with CTest.
# A test process costs about a CPU-second to start under the sanitizers (relocating the libraries,
# registering their globals, the leak check at exit) while a unit test does milliseconds of work, so
# CTest runs each GoogleTest suite in one process (test name = suite name, a parameterised suite as
# Prefix/Suite) and ctest -R <Suite> runs a suite. The fixture still gives every case a fresh machine
# root, and the stand-in's testing reset clears what the platform keeps per process. Listed after each
# build, as gtest_discover_tests does. EACH_CASE runs every case in its own process instead (named
# Suite.Case): for long cases that run other programs, which need the parallelism more than they pay
# for the starts. A parameterised case is then named by its suite's name generator (or its index),
# never by a dump of its parameter: the names stay short, equal from one build to the next, and work
# as given with ctest -R.
function(qv_add_test name)
  cmake_parse_arguments(ARG "EACH_CASE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_platform_testing GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${QV_TEST_COMPILE_OPTIONS})
  qv_test_precompiled_header(pch)
  target_precompile_headers(${name} REUSE_FROM ${pch})
  if(ARG_EACH_CASE)
    gtest_discover_tests(${name} NO_PRETTY_VALUES NO_PRETTY_TYPES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    return()
  endif()
  # The largest suite takes about a minute alone, several under a loaded machine's sanitizers.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}>
            -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D TEST_TIMEOUT=900
            -D CTEST_FILE=${ctest_file} -P ${QV_TEST_SUITES_SCRIPT}
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS [==[${ctest_file}]==])\n"
       "  include([==[${ctest_file}]==])\n"
       "else()\n"
       "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# qv_test_properties(PROGRAM TEST PROPERTY VALUE...) - properties of one test (a suite or a case)
# that the test program PROGRAM lists as it is built, set once CTest has read the list. A long test is
# given its COST in seconds so that CTest starts it first: a fresh tree otherwise starts tests in the
# order of the list, and a long one met last makes the whole run wait for it.
function(qv_test_properties program test)
  string(MAKE_C_IDENTIFIER "${test}" stem)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${stem}_properties.cmake)
  file(WRITE ${include_file}
       "list(FIND ${program}_TESTS [==[${test}]==] at)\n"
       "if(NOT at EQUAL -1)\n"
       "  set_tests_properties([==[${test}]==] PROPERTIES ${ARGN})\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# qv_add_benchmark(NAME SOURCES... LIBS...) - a Google Benchmark executable. CTest runs each once
# with the least time (NAME_runs), so that a benchmark that crashes or reports an error fails the
# build's tests; nothing is timed against a bound.
function(qv_add_benchmark name)
  if(NOT QV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_platform_testing benchmark::benchmark benchmark::benchmark_main)
  add_test(NAME ${name}_runs COMMAND ${name} --benchmark_min_time=0.000001)
  set_tests_properties(${name}_runs PROPERTIES FAIL_REGULAR_EXPRESSION "ERROR OCCURRED" TIMEOUT 300)
endfunction()

# qv_add_fuzzer(NAME SOURCES... LIBS...) - a libFuzzer target, built only with clang and QV_FUZZ.
function(qv_add_fuzzer name)
  if(NOT QV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# The prefix of a component's test, benchmark and fuzz targets: qv_ and its folder with '_' for '/'.
# DIR is the folder holding the files, relative to the current one; a last "tests", "bench" or "fuzz"
# does not count, so that a tests/CMakeLists.txt names its tests after the folder it tests.
function(qv_component_prefix out)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    cmake_path(APPEND dir ${ARGV1})
  endif()
  cmake_path(NORMAL_PATH dir)
  string(REGEX REPLACE "/$" "" dir "${dir}")
  string(REGEX REPLACE "/(tests|bench|fuzz)$" "" dir "${dir}")
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REPLACE "/" "_" rel "${rel}")
  set(${out} qv_${rel} PARENT_SCOPE)
endfunction()

# qv_test_needs(STEM [TARGETS targets...] [DEFINITIONS defs...] [LIBS libs...]) - the test file STEM.cpp
# in the current folder's tests builds TARGETS first, is compiled with DEFINITIONS, and its executable
# links LIBS as well. A missing test or target stops the configuration: a fixture is never dropped in
# silence.
function(qv_test_needs stem)
  cmake_parse_arguments(ARG "" "" "TARGETS;DEFINITIONS;LIBS" ${ARGN})
  qv_component_prefix(prefix .)
  get_property(found GLOBAL PROPERTY QV_TEST_FILE_${prefix}_${stem})
  if(NOT found)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no test ${prefix}_${stem} for its fixtures")
  endif()
  list(GET found 0 test)
  list(GET found 1 source)
  foreach(target IN LISTS ARG_TARGETS)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "${prefix}_${stem} needs ${target}, which the build does not make")
    endif()
    add_dependencies(${test} ${target})
  endforeach()
  if(ARG_DEFINITIONS)
    set_property(SOURCE ${source} TARGET_DIRECTORY ${test} APPEND PROPERTY COMPILE_DEFINITIONS ${ARG_DEFINITIONS})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${test} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

# qv_compile_resources(TARGET OUTDIR RC...) - a target that compiles each .rc into OUTDIR/<stem>.dll
# (a resource library that the platform's loader opens by name).
function(qv_compile_resources target outdir)
  set(outputs)
  foreach(rc IN LISTS ARGN)
    get_filename_component(stem ${rc} NAME_WE)
    add_custom_command(
      OUTPUT ${outdir}/${stem}.dll
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      # "--" ends the options: llvm-rc reads a path such as /c... as a Windows-style switch.
      COMMAND ${QV_LLVM_RC} /FO ${outdir}/${stem}.dll -- ${rc}
      DEPENDS ${rc}
      VERBATIM)
    list(APPEND outputs ${outdir}/${stem}.dll)
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()

# qv_add_tests_in(DIR [EACH_CASE] LIBS...) - one test executable, <prefix>_tests, of every
# DIR/*_test.cpp: a folder's files share one link and one start-up list instead of one each. Each file
# is still known by its stem to qv_test_needs. EACH_CASE: see qv_add_test.
function(qv_add_tests_in dir)
  cmake_parse_arguments(ARG "EACH_CASE" "" "" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  qv_component_prefix(prefix ${dir})
  set(each_case)
  if(ARG_EACH_CASE)
    set(each_case EACH_CASE)
  endif()
  qv_add_test(${prefix}_tests ${each_case} SOURCES ${tests} LIBS ${ARG_UNPARSED_ARGUMENTS})
  foreach(test_source IN LISTS tests)
    get_filename_component(stem ${test_source} NAME_WE)
    set_property(GLOBAL PROPERTY QV_TEST_FILE_${prefix}_${stem} ${prefix}_tests ${test_source})
  endforeach()
endfunction()

# qv_add_fuzzers_in(DIR LIBS...) - one libFuzzer target per DIR/*.cpp (built only with QV_FUZZ).
function(qv_add_fuzzers_in dir)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  qv_component_prefix(prefix ${dir})
  foreach(fuzzer IN LISTS fuzzers)
    get_filename_component(stem ${fuzzer} NAME_WE)
    qv_add_fuzzer(${prefix}_${stem} SOURCES ${fuzzer} LIBS ${ARGN})
  endforeach()
endfunction()

# qv_add_benchmarks_in(DIR LIBS...) - one Google Benchmark executable per DIR/*.cpp.
function(qv_add_benchmarks_in dir)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  qv_component_prefix(prefix ${dir})
  foreach(bench IN LISTS benches)
    get_filename_component(stem ${bench} NAME_WE)
    qv_add_benchmark(${prefix}_${stem} SOURCES ${bench} LIBS ${ARGN})
  endforeach()
endfunction()
