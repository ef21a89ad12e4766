# Writes <PCH>.sum, which ccache hashes in place of the precompiled header itself
# (CCACHE_PCH_EXTSUM). Clang's precompiled header holds the absolute path of the folder it
# was made in, so hashing it would make every unit that uses it miss in a clone in another folder.
# The sum is what the header's content follows from: the command that makes it, with the tree's own
# folder left out, and the text of the header with everything it includes, preprocessed.
#   cmake -DCOMMANDS=<compile_commands.json> -DSOURCE=<the header's .cxx> -DHEADER=<the header>
#         -DPCH=<the precompiled header> -DROOT=<the source folder> -P pch_checksum.cmake
file(READ ${COMMANDS} commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(command "")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(file STREQUAL SOURCE)
    string(JSON command GET "${commands}" ${i} command)
    string(JSON directory GET "${commands}" ${i} directory)
    break()
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "no compile command for ${SOURCE}")
endif()

# The same flags, preprocessing the header as a plain source: without the options that make or name
# the precompiled header, its output, its dependency file and its source.
separate_arguments(args UNIX_COMMAND "${command}")
set(kept "")
set(skip 0)
foreach(arg IN LISTS args)
  if(skip GREATER 0)
    math(EXPR skip "${skip} - 1")
  elseif(arg MATCHES "^-(o|MT|MF|x|include)$")
    set(skip 1)
  elseif(arg STREQUAL "-Xclang")
    # Clang's -Xclang -emit-pch and -Xclang -include -Xclang <header>: dropped with what follows.
    set(skip 1)
  elseif(NOT (arg MATCHES "^-(c|MD|emit-pch|Winvalid-pch|fpch-instantiate-templates)$" OR arg STREQUAL SOURCE))
    list(APPEND kept "${arg}")
  endif()
endforeach()
# The header's warnings (a system-header pragma in a main file) are no news here.
execute_process(COMMAND ${kept} -E -P -x c++ ${HEADER}
                WORKING_DIRECTORY ${directory} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not preprocess ${HEADER}:\n${errors}")
endif()

string(REPLACE "${ROOT}" "" command "${command}")
string(SHA256 sum "${command}\n${text}")
file(WRITE ${PCH}.sum.new "${sum}\n")
file(RENAME ${PCH}.sum.new ${PCH}.sum)
