include(GoogleTest)

# qv_add_test(NAME SOURCES... LIBS...) - one GoogleTest executable registered with CTest.
# Every test case runs in its own process through gtest_discover_tests, so each gets a fresh
# machine root from the fixture and nothing leaks between cases.
function(qv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_platform_testing GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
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

# qv_test_needs(STEM [TARGETS targets...] [DEFINITIONS defs...]) - the test made from STEM.cpp in the
# current folder's tests builds TARGETS first and gets DEFINITIONS. A missing test or target stops
# the configuration: a fixture is never dropped in silence.
function(qv_test_needs stem)
  cmake_parse_arguments(ARG "" "" "TARGETS;DEFINITIONS" ${ARGN})
  qv_component_prefix(prefix .)
  set(test ${prefix}_${stem})
  if(NOT TARGET ${test})
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no test ${test} for its fixtures")
  endif()
  foreach(target IN LISTS ARG_TARGETS)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "${test} needs ${target}, which the build does not make")
    endif()
    add_dependencies(${test} ${target})
  endforeach()
  if(ARG_DEFINITIONS)
    target_compile_definitions(${test} PRIVATE ${ARG_DEFINITIONS})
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

# qv_add_tests_in(DIR LIBS...) - one test executable per DIR/*_test.cpp, named after the file.
function(qv_add_tests_in dir)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  qv_component_prefix(prefix ${dir})
  foreach(test_source IN LISTS tests)
    get_filename_component(stem ${test_source} NAME_WE)
    qv_add_test(${prefix}_${stem} SOURCES ${test_source} LIBS ${ARGN})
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
