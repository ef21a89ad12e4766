# Precompiled headers. Qt Widgets and GoogleTest take seconds to parse in every unit, so each kind of
# target shares one precompiled set of them, made once by a target of its own with the same flags:
# test programs with Qt Widgets, and static libraries with Qt Widgets. (GoogleTest alone parses too
# quickly for loading a precompiled set to pay.)
# A tree configured with NUVRA_UNITY_BUILD=OFF uses none, so it still shows a missing include.

set(nuvra_pch_std <string> <string_view> <vector> <memory> <functional> <optional> <algorithm> <map>)
set(nuvra_pch_qt <QString> <QList> <QObject> <QWidget> <QApplication> <QLabel> <QPainter>
    <QVBoxLayout> <QHBoxLayout> <QPushButton> <QToolButton> <QLineEdit> <QDateTime> <QDir> <QFile>
    <QTemporaryDir> <QTimer> <QPointer> <QSettings> <QEvent> <QTextDocument>)

# nuvra_compile_links(<target> <out>): every target whose headers <target> compiles against — what it
# links, and what those pass on to their users (a private link of a library passes on nothing).
function(nuvra_compile_links target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    if(NOT item OR item MATCHES "^\\$<" OR item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND queue ${passed})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# nuvra_targets_in(<dir> <out>): the targets defined in <dir> and below.
function(nuvra_targets_in dir out)
  get_directory_property(found DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    nuvra_targets_in(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Clang's own -include finds the precompiled header beside the header, as GCC's does. CMake's default
# passes both through -Xclang, whose absolute paths stay in ccache's hash and so miss in a clone in
# another folder.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

# nuvra_pch_checksum(<provider>): with ccache, writes the sum it hashes in place of <provider>'s
# precompiled header (see pch_checksum.cmake) as soon as the header is made, before any unit uses it.
function(nuvra_pch_checksum provider)
  if(NOT NUVRA_CCACHE)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/${provider}.dir)
  set(pch ${dir}/cmake_pch.hxx.pch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(pch ${dir}/cmake_pch.hxx.gch)
  endif()
  set(script ${CMAKE_SOURCE_DIR}/cmake/pch_checksum.cmake)
  add_custom_command(OUTPUT ${pch}.sum
                     COMMAND ${CMAKE_COMMAND} -DCOMMANDS=${CMAKE_BINARY_DIR}/compile_commands.json
                             -DSOURCE=${dir}/cmake_pch.hxx.cxx -DHEADER=${dir}/cmake_pch.hxx -DPCH=${pch}
                             -DROOT=${CMAKE_SOURCE_DIR} -P ${script}
                     DEPENDS ${pch} ${script} VERBATIM)
  add_custom_target(${provider}_checksum DEPENDS ${pch}.sum)
  add_dependencies(${provider}_checksum ${provider})
endfunction()

# Run at the end of the top directory, once every target and its links exist.
function(nuvra_share_precompiled_headers)
  set(anchor ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  set(have_tests FALSE)
  if(NUVRA_BUILD_TESTS AND TARGET GTest::gtest)
    set(have_tests TRUE)
  endif()
  set(have_qt FALSE)
  if(NUVRA_BUILD_HOST)
    find_package(Qt6 QUIET COMPONENTS Widgets)  # imported targets are seen only where they are found
  endif()
  if(TARGET Qt6::Widgets)
    set(have_qt TRUE)
    add_library(nuvra_pch_widgets OBJECT ${anchor})
    target_link_libraries(nuvra_pch_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(nuvra_pch_widgets PRIVATE ${nuvra_pch_std} ${nuvra_pch_qt})
    if(have_tests)
      add_executable(nuvra_pch_widget_tests ${anchor})
      target_link_libraries(nuvra_pch_widget_tests PRIVATE Qt6::Widgets GTest::gtest)
      target_precompile_headers(nuvra_pch_widget_tests PRIVATE ${nuvra_pch_std} <gtest/gtest.h> ${nuvra_pch_qt})
      nuvra_test_program(nuvra_pch_widget_tests)
    endif()
  endif()
  set(providers nuvra_pch_widgets nuvra_pch_widget_tests)
  foreach(provider IN LISTS providers)
    if(TARGET ${provider})
      nuvra_pch_checksum(${provider})
    endif()
  endforeach()

  nuvra_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target IN_LIST providers OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    nuvra_compile_links(${target} links)
    set(gtest FALSE)
    set(widgets FALSE)
    if(have_tests AND GTest::gtest IN_LIST links)
      set(gtest TRUE)
    endif()
    if(have_qt AND Qt6::Widgets IN_LIST links)
      set(widgets TRUE)
    endif()
    # A precompiled header serves only units compiled the same way: test programs with Qt Widgets
    # and static libraries each share the flags of their own kind.
    set(provider "")
    if(type STREQUAL "EXECUTABLE" AND gtest AND widgets)
      set(provider nuvra_pch_widget_tests)
    elseif(type STREQUAL "STATIC_LIBRARY" AND widgets AND NOT gtest)
      set(provider nuvra_pch_widgets)
    endif()
    if(provider)
      target_precompile_headers(${target} REUSE_FROM ${provider})
      if(TARGET ${provider}_checksum)
        add_dependencies(${target} ${provider}_checksum)
      endif()
      # The moc output is compiled in its own source's unit, so this file is empty: loading the
      # precompiled set (GCC's is about 170 MB) would be its whole cost.
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

if(NUVRA_UNITY_BUILD)
  include(${CMAKE_CURRENT_LIST_DIR}/NuvraUnity.cmake)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nuvra_unity_build)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nuvra_share_precompiled_headers)
endif()
