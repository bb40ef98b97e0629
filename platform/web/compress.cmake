# Writes FILE.gz beside each text-like file of the built page (wasm,
# JavaScript, CSS, HTML, SVG, JSON, the manifest), for `kit85 serve` to send
# to a browser that accepts gzip.
#   cmake -DWEB_DIR=<built page folder> -DGZIP=<gzip> -P compress.cmake
# Runs last, after precache.cmake has written sw.js. gzip -n leaves out the
# name and time, so the same file always gives the same bytes, and the copy
# keeps the file's modification time, which the server compares to tell a
# current copy from a stale one. A copy no smaller than its file is dropped,
# and so is a copy whose file is gone.
if(NOT WEB_DIR OR NOT GZIP)
  message(FATAL_ERROR "compress.cmake needs -DWEB_DIR=... and -DGZIP=...")
endif()

file(GLOB_RECURSE copies LIST_DIRECTORIES false "${WEB_DIR}/*.gz")
foreach(copy IN LISTS copies)
  string(REGEX REPLACE "\\.gz$" "" plain "${copy}")
  if(NOT EXISTS "${plain}")
    file(REMOVE "${copy}")
  endif()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false
  "${WEB_DIR}/*.wasm" "${WEB_DIR}/*.js" "${WEB_DIR}/*.mjs" "${WEB_DIR}/*.css" "${WEB_DIR}/*.html"
  "${WEB_DIR}/*.svg" "${WEB_DIR}/*.json" "${WEB_DIR}/*.webmanifest")
set(plain_total 0)
set(packed_total 0)
foreach(f IN LISTS files)
  execute_process(COMMAND "${GZIP}" -9 -n -k -f "${f}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${f}")
  endif()
  file(SIZE "${f}" plain_size)
  file(SIZE "${f}.gz" packed_size)
  if(packed_size LESS plain_size)
    math(EXPR plain_total "${plain_total} + ${plain_size}")
    math(EXPR packed_total "${packed_total} + ${packed_size}")
  else()
    file(REMOVE "${f}.gz")
  endif()
endforeach()
message(STATUS "Compressed copies: ${plain_total} bytes as ${packed_total} with gzip")
