# ostrel_add_core_library(<name> [GENERATED] [SOURCES <files...>] [LIBS <targets...>] [BY_HAND <names...>])
# The C-interface shared library lib<name>.so of a core library: it exports only its
# ostrel_* entry points and carries the core libraries it is built from. GENERATED: abi_gen
# writes every entry point from the interface list, over the library's <lib>/ffi_bind.h, but
# the working entry points of the functions and methods named after BY_HAND.
include_guard(GLOBAL)
if(NOT TARGET ostrel_abi)
  add_subdirectory(${CMAKE_SOURCE_DIR}/abi ${CMAKE_BINARY_DIR}/abi)
endif()

function(ostrel_add_core_library name)
  cmake_parse_arguments(L "GENERATED" "" "SOURCES;LIBS;BY_HAND" ${ARGN})
  if(L_GENERATED)
    string(REGEX REPLACE "^ostrel_" "" lib ${name})
    ostrel_abi_generate(core ${lib} ${CMAKE_CURRENT_BINARY_DIR}/${name}_entries.cpp ${L_BY_HAND})
    list(APPEND L_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${name}_entries.cpp)
  endif()
  add_library(${name} SHARED ${L_SOURCES})
  target_link_libraries(${name} PRIVATE core_ffi ${L_LIBS})
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{ global: ${name}_*; local: *; };\n")
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
endfunction()
