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

# qv_add_benchmark(NAME SOURCES... LIBS...) - a Google Benchmark executable; never part of CTest.
function(qv_add_benchmark name)
  if(NOT QV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_platform_testing benchmark::benchmark benchmark::benchmark_main)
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
function(qv_component_prefix out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" rel "${rel}")
  set(${out} qv_${rel} PARENT_SCOPE)
endfunction()

# qv_add_tests_in(DIR LIBS...) - one test executable per DIR/*_test.cpp, named after the file.
function(qv_add_tests_in dir)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  qv_component_prefix(prefix)
  foreach(test_source IN LISTS tests)
    get_filename_component(stem ${test_source} NAME_WE)
    qv_add_test(${prefix}_${stem} SOURCES ${test_source} LIBS ${ARGN})
  endforeach()
endfunction()

# qv_add_fuzzers_in(DIR LIBS...) - one libFuzzer target per DIR/*.cpp (built only with QV_FUZZ).
function(qv_add_fuzzers_in dir)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  qv_component_prefix(prefix)
  foreach(fuzzer IN LISTS fuzzers)
    get_filename_component(stem ${fuzzer} NAME_WE)
    qv_add_fuzzer(${prefix}_${stem} SOURCES ${fuzzer} LIBS ${ARGN})
  endforeach()
endfunction()

# qv_add_benchmarks_in(DIR LIBS...) - one Google Benchmark executable per DIR/*.cpp.
function(qv_add_benchmarks_in dir)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  qv_component_prefix(prefix)
  foreach(bench IN LISTS benches)
    get_filename_component(stem ${bench} NAME_WE)
    qv_add_benchmark(${prefix}_${stem} SOURCES ${bench} LIBS ${ARGN})
  endforeach()
endfunction()
