# cmake -DROOT=<source tree> -P include_layers.cmake
# Fails on any #include in host/ or core/ that goes the wrong way between the layers:
#   - the core never includes the host, and common/ (included by both) neither of them;
#   - the host never includes a core header: it reaches the core through abi/ and host/OstrelBinding
#     (the bindings' differential tests in host/OstrelBinding/tests compare with the core and may);
#   - host/platform includes neither the shell nor the app, host/OstrelShell not the app, and the
#     bindings in host/OstrelBinding none of the three;
#   - the app's rooms go one way, Model → Store → State → Views → App: each includes only the rooms
#     before it (and host/Nuvra/tests' shared test helpers).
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

if(failures)
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes that go the wrong way between the layers:\n  ${text}")
endif()
message(STATUS "every include goes the right way")
