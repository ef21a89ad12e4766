# nuvra_add_test(<name> [SLOW|LONGEST] SOURCES <files...> LIBS <targets...>)
# One GoogleTest binary per module; each suite becomes a CTest test. SLOW marks a binary whose
# tests wait on real processes, files or timers: they carry the label "slow" and start first, so a
# parallel run does not end on one long test. LONGEST marks slow tests that each take a minute or
# more on two cores, started before the other slow ones. The tests of a SLOW or LONGEST binary are a CTest
# test each.
if(NUVRA_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
# ctest starts the tests of highest cost first.
set(NUVRA_SLOW_TEST_COST 1000)
set(NUVRA_LONGEST_TEST_COST 3000)

# nuvra_test_program(<target>): a program only the tests build and start. Its own code compiles
# unoptimised, in the sanitized tree too (the code under test keeps the tree's level): a unit of Qt
# tests takes about a third of its time at -O1, and instrumented about two fifths. It is linked at a fixed
# address, so each process the tests start has almost nothing to relocate, which the sanitized build
# feels most.
function(nuvra_test_program target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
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
  if(T_LONGEST OR T_SLOW)
    # Each test its own process: the long ones run side by side, and tests of real processes, files
    # and timers leave nothing behind for the next.
    set(cost ${NUVRA_SLOW_TEST_COST})
    if(T_LONGEST)
      set(cost ${NUVRA_LONGEST_TEST_COST})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS slow COST ${cost})
    return()
  endif()
  # A suite's tests run in one process, listed once the program is built (see gtest_suites.cmake).
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(WRITE ${include} "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\n"
                        "else()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=${name} -DOUT=${suites}
            -DDIR=${CMAKE_CURRENT_BINARY_DIR} -DTIMEOUT=600 -P ${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake
    BYPRODUCTS ${suites} VERBATIM)
endfunction()

# nuvra_test_path(<target> <macro> <path>): defines <macro> in <target> as <path> (a generator
# expression is fine) relative to the target's own folder; the test reads it with besideProgram().
function(nuvra_test_path target macro path)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/testing)
  target_compile_definitions(${target} PRIVATE
                             ${macro}="$<PATH:RELATIVE_PATH,${path},$<TARGET_FILE_DIR:${target}>>")
endfunction()
