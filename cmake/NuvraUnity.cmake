# Unity builds: the C++ files of each target compile together, eight to a unit. The units include
# their files by paths relative to the unit, so they read the same in every checkout and a clone in
# another folder finds them in the compiler cache without preprocessing them again (CMake's own
# unity files name each file by its absolute path).

# nuvra_unity_target(<target>): replaces the target's C++ files by units that include them.
function(nuvra_unity_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(unit_dir ${binary_dir}/${target}_unity)
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      if(EXISTS ${source_dir}/${source})
        set(source ${source_dir}/${source})
      else()
        set(source ${binary_dir}/${source})
      endif()
    endif()
    list(APPEND files ${source})
  endforeach()
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  set(units "")
  set(index 0)
  foreach(first RANGE 0 ${count} 8)
    if(first EQUAL count)
      break()
    endif()
    list(SUBLIST files ${first} 8 batch)
    set(content "// Written by CMake: this target's files compiled as one unit.\n")
    foreach(file IN LISTS batch)
      file(RELATIVE_PATH relative ${unit_dir} ${file})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(unit ${unit_dir}/unit_${index}.cpp)
    # Written only when its text changes: a unit rewritten alike would still be compiled again.
    file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
    list(APPEND units ${unit})
    set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR index "${index} + 1")
  endforeach()
  target_sources(${target} PRIVATE ${units})
  # A file reached through the unit names itself as the unit's folder, then the way back up to the
  # tree: that way is taken off, as it is for every other file. The compiler cache hands the unit
  # over by its path from the build folder, so that form is mapped too.
  file(RELATIVE_PATH up ${unit_dir} ${CMAKE_SOURCE_DIR})
  string(REGEX REPLACE "/$" "" up "${up}")
  file(RELATIVE_PATH unit_from_build ${CMAKE_BINARY_DIR} ${unit_dir})
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${unit_dir}/${up}/=
                                           -fmacro-prefix-map=${unit_from_build}/${up}/=)
endfunction()

# Run at the end of the top directory, once every target has its files.
function(nuvra_unity_build)
  nuvra_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    # The precompiled headers' own targets compile only their anchor.
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       AND NOT target MATCHES "^nuvra_pch_")
      nuvra_unity_target(${target})
    endif()
  endforeach()
endfunction()
