# ostrel_add_core_library(<name> SOURCES <files...> [LIBS <targets...>])
# The C-interface shared library lib<name>.so of a core library: it exports only its
# ostrel_* entry points and carries the core libraries it is built from.
include_guard(GLOBAL)

function(ostrel_add_core_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  target_link_libraries(${name} PRIVATE core_ffi ${L_LIBS})
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{ global: ${name}_*; local: *; };\n")
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
endfunction()
