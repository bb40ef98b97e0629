# Writes the list of the page's files, and a hash of their contents as the
# cache version, into the service worker of the built page.
#   cmake -DWEB_DIR=<built page folder> -DSW_SOURCE=<the worker as staged> -P precache.cmake
# Runs after kit85.js, kit85.wasm and the copy of web/ are in WEB_DIR, so the
# list is the folder as it will be served.
if(NOT WEB_DIR OR NOT SW_SOURCE)
  message(FATAL_ERROR "precache.cmake needs -DWEB_DIR=... and -DSW_SOURCE=...")
endif()

set(begin_marker "/* precache:begin */")
set(end_marker "/* precache:end */")
file(READ "${SW_SOURCE}" worker)
string(FIND "${worker}" "${begin_marker}" begin_at)
string(FIND "${worker}" "${end_marker}" end_at)
if(begin_at LESS 0 OR end_at LESS begin_at)
  message(FATAL_ERROR "${SW_SOURCE} has no ${begin_marker} ... ${end_marker} block")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${WEB_DIR}" "${WEB_DIR}/*")
list(SORT files)

# The version hashes every file's name and content; the worker itself counts
# as its source, since the list is what the build adds to it.
set(listing "")
set(entries "")
set(count 0)
foreach(f IN LISTS files)
  # Hidden files are never served, so they are not part of the page.
  if(f MATCHES "(^|/)\\.")
    continue()
  endif()
  # FILE.gz is the server's compressed copy of FILE, not a file of the page.
  if(f MATCHES "\\.gz$")
    continue()
  endif()
  if(f STREQUAL "sw.js")
    file(SHA256 "${SW_SOURCE}" h)
  else()
    file(SHA256 "${WEB_DIR}/${f}" h)
  endif()
  string(APPEND listing "${f}\t${h}\n")
  string(REPLACE "\\" "\\\\" quoted "${f}")
  string(REPLACE "'" "\\'" quoted "${quoted}")
  string(APPEND entries "    '${quoted}',\n")
  math(EXPR count "${count} + 1")
endforeach()
string(SHA256 version "${listing}")
string(SUBSTRING "${version}" 0 16 version)

string(SUBSTRING "${worker}" 0 ${begin_at} head)
string(LENGTH "${end_marker}" end_length)
math(EXPR tail_at "${end_at} + ${end_length}")
string(SUBSTRING "${worker}" ${tail_at} -1 tail)
set(block "${begin_marker} {\n  version: '${version}',\n  files: [\n${entries}  ],\n} ${end_marker}")
file(WRITE "${WEB_DIR}/sw.js" "${head}${block}${tail}")
message(STATUS "Service worker: ${count} files, cache version ${version}")
