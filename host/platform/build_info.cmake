# Writes build_info.cpp: the build's information keys and addresses, from the cache and the checkout.
set(NUVRA_CHANNEL "stable" CACHE STRING "Release channel of the build: stable or next")
set(NUVRA_BUILD_NUMBER "" CACHE STRING "Build number; empty takes the checkout's commit count")
set(NUVRA_UPDATE_HOST "" CACHE STRING "Host of the update feeds; empty: no feed")
set(NUVRA_SOURCE_URL "" CACHE STRING "Address of the source repository; empty: none shown")
set(NUVRA_CHANGELOG_URL "" CACHE STRING "Address of the changelog a pre-release build links to; empty: no link")

# nuvra_cxx_text(<out> <text>): `text` escaped for a C++ string literal.
function(nuvra_cxx_text out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(build_number "${NUVRA_BUILD_NUMBER}")
if(build_number STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE build_number OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_result ERROR_QUIET)
    if(NOT git_result EQUAL 0)
      set(build_number "")
    endif()
  endif()
endif()
# string(TIMESTAMP) takes SOURCE_DATE_EPOCH when it is set. Otherwise the date is that of the first
# configure of this version, build number and channel, so that configuring again with nothing
# changed rebuilds nothing.
set(build_identity "${NUVRA_CHANNEL}|${PROJECT_VERSION}|${build_number}|$ENV{SOURCE_DATE_EPOCH}")
if(build_identity STREQUAL "${NUVRA_BUILD_IDENTITY_DATED}")
  set(build_date "${NUVRA_BUILD_DATE}")
else()
  string(TIMESTAMP build_date "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(NUVRA_BUILD_DATE "${build_date}" CACHE INTERNAL "The build date of NUVRA_BUILD_IDENTITY_DATED")
  set(NUVRA_BUILD_IDENTITY_DATED "${build_identity}" CACHE INTERNAL "What the build date was taken for")
endif()

set(NUVRA_BUILD_INFO_ENTRIES "")
foreach(pair "BrackwheelChannel|${NUVRA_CHANNEL}" "BrackwheelBuildDate|${build_date}"
             "CFBundleShortVersionString|${PROJECT_VERSION}" "CFBundleVersion|${build_number}")
  string(FIND "${pair}" "|" bar)
  string(SUBSTRING "${pair}" 0 ${bar} key)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${pair}" ${after} -1 value)
  if(NOT value STREQUAL "")
    nuvra_cxx_text(value "${value}")
    string(APPEND NUVRA_BUILD_INFO_ENTRIES "      {QStringLiteral(\"${key}\"), QStringLiteral(\"${value}\")},\n")
  endif()
endforeach()
nuvra_cxx_text(NUVRA_UPDATE_HOST_ESCAPED "${NUVRA_UPDATE_HOST}")
nuvra_cxx_text(NUVRA_SOURCE_URL_ESCAPED "${NUVRA_SOURCE_URL}")
nuvra_cxx_text(NUVRA_CHANGELOG_URL_ESCAPED "${NUVRA_CHANGELOG_URL}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/build_info.cpp @ONLY)
