# Shared build helpers.
find_package(GTest REQUIRED)
include(GoogleTest)

# ktw_library(NAME [LIBS ...]): a static library of every .cpp in the current folder.
function(ktw_library name)
  cmake_parse_arguments(A "" "" "LIBS;DIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(d IN LISTS A_DIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# ktw_test_dir(NAME [QT] LIBS ... [ENVIRONMENT ...]): one test executable of every .cpp in
# the current folder. QT: a test of windows under the renderer (offscreen). ENVIRONMENT:
# what the tests run with, in place of the default.
function(ktw_test_dir name)
  cmake_parse_arguments(A "QT" "" "LIBS;ENVIRONMENT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KTW_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KTW_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    KTW_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(A_QT)
    set(env "QT_QPA_PLATFORM=offscreen")
  else()
    set(env "KTW_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
  if(A_ENVIRONMENT)
    set(env "${A_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}")
endfunction()

# ktw_fuzzer(NAME SOURCES ... LIBS ... [RUNS n]): a libFuzzer target run as a test over
# its corpus folder tests/fuzz/corpus/NAME. Built only with KTW_FUZZ on a clang build.
function(ktw_fuzzer name)
  cmake_parse_arguments(A "" "RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT KTW_FUZZ)
    return()
  endif()
  if(NOT A_RUNS)
    set(A_RUNS 200000)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      $<TARGET_FILE:${name}> -runs=${A_RUNS} -max_len=1024 -seed=1
      -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-work/${name}- ${work} ${corpus})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 900)
  file(MAKE_DIRECTORY ${work})
endfunction()
