# nuvra_add_test(<name> [SLOW|LONGEST] SOURCES <files...> LIBS <targets...>)
# One GoogleTest binary per module; each test case becomes a CTest test. SLOW marks a binary whose
# tests wait on real processes, files or timers: they carry the label "slow" and start first, so a
# parallel run does not end on one long test. LONGEST marks slow tests that each take a minute or
# more on two cores: they start before the other slow ones.
if(NUVRA_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
# ctest starts the tests of highest cost first.
set(NUVRA_SLOW_TEST_COST 1000)
set(NUVRA_LONGEST_TEST_COST 3000)

# nuvra_test_program(<target>): a program only the tests build and start. Its own code compiles
# unoptimised in a release tree (the code under test keeps the tree's level): a unit of Qt tests takes
# about a third of its time at -O1. The sanitized tree keeps its -O1, which the sanitizers are meant
# for. It is linked at a fixed address, so each of the ~1,200 processes the tests start has almost
# nothing to relocate, which the sanitized build feels most.
function(nuvra_test_program target)
  if(NOT NUVRA_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
  endif()
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

function(nuvra_add_test name)
  if(NOT NUVRA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "SLOW;LONGEST" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  nuvra_test_program(${name})
  set(properties TIMEOUT 300)
  if(T_LONGEST)
    list(APPEND properties LABELS slow COST ${NUVRA_LONGEST_TEST_COST})
  elseif(T_SLOW)
    list(APPEND properties LABELS slow COST ${NUVRA_SLOW_TEST_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# nuvra_test_path(<target> <macro> <path>): defines <macro> in <target> as <path> (a generator
# expression is fine) relative to the target's own folder; the test reads it with besideProgram().
function(nuvra_test_path target macro path)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/testing)
  target_compile_definitions(${target} PRIVATE
                             ${macro}="$<PATH:RELATIVE_PATH,${path},$<TARGET_FILE_DIR:${target}>>")
endfunction()
