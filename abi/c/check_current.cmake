# cmake -DGEN=<abi_gen> -DLIB=<library> -DHEADER=<ostrel_x.h> -DOUT=<scratch file> -P check_current.cmake
# Fails while the header in the tree differs from what abi_gen writes from the interface list now.
execute_process(COMMAND ${GEN} c-header ${LIB} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "abi_gen failed for ${LIB}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${HEADER} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${HEADER} is not what the interface list gives: build the target abi_c_headers")
endif()
