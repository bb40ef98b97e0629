# Runs one script test: kit85 script SCRIPT, compared with SCRIPT's .out
# (and its .code, when present). The script runs in a fresh folder of its
# own that holds copies of its fixtures, the files NAME-* beside it, so
# that it names them without a path and whatever it writes stays out of
# the source tree.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
set(expected_out ${dir}/${name}.out)
set(expected_code 0)
if(EXISTS ${dir}/${name}.code)
  file(READ ${dir}/${name}.code expected_code)
  string(STRIP "${expected_code}" expected_code)
endif()
set(work ${CMAKE_CURRENT_BINARY_DIR}/script-work/${name})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(GLOB fixtures ${dir}/${name}-*)
if(fixtures)
  file(COPY ${fixtures} DESTINATION ${work})
endif()
execute_process(COMMAND ${KIT85} script ${SCRIPT} WORKING_DIRECTORY ${work}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
file(READ ${expected_out} want)
if(NOT code STREQUAL expected_code)
  message(FATAL_ERROR "${name}: exit code ${code}, expected ${expected_code}\nstderr: ${err}")
endif()
if(NOT out STREQUAL want)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual "${out}")
  message(FATAL_ERROR "${name}: output differs from ${expected_out}\n--- got:\n${out}\n--- expected:\n${want}")
endif()
# A NAME.err holds what the script must write to standard error.
if(EXISTS ${dir}/${name}.err)
  file(READ ${dir}/${name}.err want_err)
  if(NOT err STREQUAL want_err)
    message(FATAL_ERROR "${name}: standard error differs from ${dir}/${name}.err\n--- got:\n${err}\n--- expected:\n${want_err}")
  endif()
endif()
