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

# ktw_test_pch(NAME HEADERS ... [LIBS ...]): a precompiled header of the tests, made once in
# a target of its own and reused by every test target of its kind. A reused header needs the
# compile options of the target that made it, so the owner has none beyond the include
# folder and what LIBS give (the same for every test of its kind); definitions of a test's
# own come on top, which the compilers accept. GCC is given -Winvalid-pch with the header,
# so an unusable one is an error under KTW_WERROR, not a silent slow build.
function(ktw_test_pch name)
  cmake_parse_arguments(A "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/pch.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# ktw_test_dir(NAME [QT] LIBS ... [ENVIRONMENT ...]): one test executable of every .cpp in
# the current folder, compiled against the tests' precompiled header. QT: a test of windows
# under the renderer (offscreen), which compiles with Qt's flags and so with the header made
# for them. ENVIRONMENT: what the tests run with, in place of the default.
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
    target_precompile_headers(${name} REUSE_FROM ktw_test_pch_qt)
    set(env "QT_QPA_PLATFORM=offscreen")
  else()
    target_precompile_headers(${name} REUSE_FROM ktw_test_pch)
    set(env "KTW_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
  # GCC 12 reports the standard library's own inlined std::string copies as out of bounds or
  # overflowing at -O2 when its headers come from a precompiled header (they lose their
  # standing as system headers there); the same files without the header compile clean, the
  # sanitizer build checks the tests' memory at run time, and the product keeps the warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  if(A_ENVIRONMENT)
    set(env "${A_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}")
endfunction()

# ktw_fuzzer(NAME SOURCES ... LIBS ... [RUNS n]): a libFuzzer target run as a test over
# its corpus folder tests/fuzz/corpus/NAME. Built only with KTW_FUZZ on a clang build; the
# target "fuzzers" builds every one of them and only what they link.
function(ktw_fuzzer name)
  cmake_parse_arguments(A "" "RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT KTW_FUZZ)
    return()
  endif()
  if(NOT A_RUNS)
    set(A_RUNS 200000)
  endif()
  add_executable(${name} ${A_SOURCES})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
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
