# The host turns on moc for every target, yet most of them (the tests above all) declare no Qt
# object of their own: each would still pay a moc scan, its predefined macros and an empty unit. A
# target whose files (and the headers beside them) name none of moc's macros goes without moc.
# A file added to a target runs cmake again; a Qt object added to a file already there needs a
# new run of cmake to get moc back.

# nuvra_needs_moc(<target> <out>): whether a file of <target>, or the header beside one, asks for moc.
function(nuvra_needs_moc target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(${out} FALSE PARENT_SCOPE)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    get_filename_component(dir ${source} DIRECTORY)
    get_filename_component(stem ${source} NAME_WLE)
    foreach(file IN ITEMS ${source} ${dir}/${stem}.h ${dir}/${stem}.hpp ${dir}/${stem}_p.h)
      if(EXISTS ${file})
        file(STRINGS ${file} asks REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include \"[^\"]*\\.moc\"|#include \"moc_")
        if(asks)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# Run at the end of the top directory, once every target has its files.
function(nuvra_moc_only_where_needed)
  nuvra_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc AND NOT type STREQUAL "INTERFACE_LIBRARY")
      nuvra_needs_moc(${target} needs)
      if(NOT needs)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endif()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nuvra_moc_only_where_needed)
