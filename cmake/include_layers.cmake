# cmake -DROOT=<source tree> -P include_layers.cmake
# Fails on any #include in host/ or core/ that goes the wrong way between the layers:
#   - the core never includes the host, and common/ (included by both) neither of them;
#   - the host never includes a core header: it reaches the core through abi/ and host/OstrelBinding
#     (the bindings' differential tests in host/OstrelBinding/tests compare with the core and may);
#   - host/platform includes neither the shell nor the app, host/OstrelShell not the app, and the
#     bindings in host/OstrelBinding none of the three;
#   - the app's rooms go one way, Model → Store → State → Views → App: each includes only the rooms
#     before it (and host/Nuvra/tests' shared test helpers).
cmake_policy(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

file(GLOB core_entries LIST_DIRECTORIES true RELATIVE ${ROOT}/core ${ROOT}/core/*)
set(core_dirs "")
foreach(entry IN LISTS core_entries)
  if(IS_DIRECTORY ${ROOT}/core/${entry})
    list(APPEND core_dirs ${entry})
  endif()
endforeach()
list(JOIN core_dirs "|" core_alternatives)
set(host_alternatives "Nuvra|OstrelShell|OstrelBinding|platform")

# Each rule: the folder of the including files, and the pattern of an include it must not make.
set(rules
    "core|^(${host_alternatives})/"
    "common|^(${core_alternatives}|${host_alternatives})/"
    "host|^(${core_alternatives})/"
    "host/platform|^(Nuvra|OstrelShell|OstrelBinding)/"
    "host/OstrelShell|^Nuvra/"
    "host/OstrelBinding|^(Nuvra|OstrelShell|platform)/"
    "host/Nuvra/Model|^Nuvra/(Store|State|Views|App)/"
    "host/Nuvra/Store|^Nuvra/(State|Views|App)/"
    "host/Nuvra/State|^Nuvra/(Views|App)/"
    "host/Nuvra/Views|^Nuvra/App/")

# The window state, the views and the app hold a journal only through its face
# (Nuvra/Store/journal_face.h): no file of theirs reaches, through any chain of includes, the
# engine's side of the store or, for a view, the folder mount and the confined file calls; the
# face itself reaches neither those nor the bindings and the interface list.
set(engine_side "^Nuvra/Store/(nuvra_store|journal_engine|bulk_run|day_rewrites|day_plans|pacing|disk_ingest|disk_read|files_ahead|pending_saves|touched_days|outside_edits|day_write_back|day_file_ledger)\\.h$")
set(reach_rules
    "host/Nuvra/State|${engine_side}"
    "host/Nuvra/App|${engine_side}"
    "host/Nuvra/Views|${engine_side}|^OstrelShell/Persistence/"
    "host/Nuvra/Store/journal_face.h|${engine_side}|^OstrelShell/Persistence/|^OstrelBinding/|^ostrel_[a-z_]*\\.h$")

set(failures "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  string(FIND "${rule}" "|" bar)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${rule}" ${after} -1 forbidden)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    if(source MATCHES "^host/OstrelBinding/tests/")
      continue()
    endif()
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
      if(included MATCHES "${forbidden}")
        list(APPEND failures "${source}: #include \"${included}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

# The includes of `file` reached through any chain of quoted includes found in the tree, as written.
function(reached_includes file out)
  set(seen "")
  set(queue ${file})
  set(reached "")
  while(queue)
    list(POP_FRONT queue current)
    get_filename_component(dir ${current} DIRECTORY)
    file(STRINGS ${current} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      list(APPEND reached ${included})
      foreach(base IN ITEMS ${ROOT}/host ${ROOT}/common ${ROOT}/abi ${dir})
        if(EXISTS ${base}/${included} AND NOT IS_DIRECTORY ${base}/${included})
          get_filename_component(found ${base}/${included} REALPATH)
          if(NOT found IN_LIST seen)
            list(APPEND seen ${found})
            list(APPEND queue ${found})
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES reached)
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

foreach(rule IN LISTS reach_rules)
  string(FIND "${rule}" "|" bar)
  string(SUBSTRING "${rule}" 0 ${bar} folder)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${rule}" ${after} -1 forbidden)
  if(IS_DIRECTORY ${ROOT}/${folder})
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/tests/")
  else()
    set(sources ${folder})
  endif()
  foreach(source IN LISTS sources)
    reached_includes(${ROOT}/${source} reached)
    foreach(included IN LISTS reached)
      if(included MATCHES "${forbidden}")
        list(APPEND failures "${source} reaches \"${included}\" past the journal's face")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes that go the wrong way between the layers:\n  ${text}")
endif()
message(STATUS "every include goes the right way")
