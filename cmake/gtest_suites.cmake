# Writes the CTest file that runs each GoogleTest suite of a test program as one test, named
# <program>/<suite>: a process per suite, not per test. A sanitized process spends most of a short
# test starting and checking for leaks at its end.
#   cmake -DPROGRAM=<program> -DNAME=<program's name> -DOUT=<file> -DDIR=<working folder>
#         -DTIMEOUT=<s> -P gtest_suites.cmake
# A suite's cost is its count of tests, so ctest starts the larger ones first.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests WORKING_DIRECTORY ${DIR} TIMEOUT 60
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests: ${result}\n${listing}")
endif()

set(content "")
set(suite "")
set(count 0)
macro(add_suite)
  if(suite)
    set(test "${NAME}/${suite}")
    string(APPEND content
           "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==]"
           " TIMEOUT ${TIMEOUT} COST ${count})\n")
  endif()
endmacro()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
    add_suite()
    set(suite ${CMAKE_MATCH_1})
    set(count 0)
  elseif(suite AND line MATCHES "^  [A-Za-z0-9_/]")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
add_suite()
if(content STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()
file(WRITE ${OUT} "${content}")
