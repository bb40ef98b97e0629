# The page: the kit's core and the web platform built with Emscripten into
# kit85.js and kit85.wasm, beside a copy of every file of web/ and the
# program editor's bundle, in one folder of static files: build-web/web/,
# with a gzip copy beside each text file for the server to send.
set(KIT85_WEB_OUT ${CMAKE_BINARY_DIR}/web)

file(GLOB KIT85_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
add_executable(kit85_web ${KIT85_WEB_SOURCES})

# Size: the page's budget is spent mostly on kit85.wasm, so the page is
# compiled for size, but for the processors and the memory they read and
# write through, which the run loop spends its time in.
# Everything is compiled for link-time optimisation, which drops the code
# that no entry point reaches across files and inlines across them: some
# 7 KB of the gzipped wasm. Without run-time type information (the names
# of every class with a virtual function, some 4 KB more): the kit's code
# asks its stores and bench devices what they are instead of casting.
target_compile_options(kit85_core PRIVATE -Os -flto -fno-rtti)
target_compile_options(kit85_web PRIVATE -Os -flto -fno-rtti)
file(GLOB KIT85_WEB_FAST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/kitcpu/*.cpp ${CMAKE_SOURCE_DIR}/src/i8085/*.cpp ${CMAKE_SOURCE_DIR}/src/monitor/*.cpp
     ${CMAKE_SOURCE_DIR}/src/isa/*.cpp ${CMAKE_SOURCE_DIR}/src/memory/*.cpp)
set_source_files_properties(${KIT85_WEB_FAST_SOURCES} PROPERTIES COMPILE_OPTIONS -O3)
target_include_directories(kit85_web PRIVATE ${CMAKE_SOURCE_DIR}/platform)
target_link_libraries(kit85_web PRIVATE kit85_core)
set_target_properties(kit85_web PROPERTIES
  OUTPUT_NAME kit85
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${KIT85_WEB_OUT})

set(KIT85_WEB_LINK_FLAGS
  -sMODULARIZE=1
  -sEXPORT_NAME=createKit85
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sFILESYSTEM=0
  -sDYNAMIC_EXECUTION=0
  -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,stringToUTF8,lengthBytesUTF8
  # The page hands the module only kit85Host, which the bridge reads itself,
  # and every browser the page runs in has TextDecoder.
  -sINCOMING_MODULE_JS_API=[]
  -sTEXTDECODER=2)
# The link-time code generation optimises at -O3 (the files compiled -Os
# keep their size attributes through it, the processors' -O3 files their
# speed), while Emscripten's own passes over the wasm and its loader script
# work for size (-Oz: 3 KB of the page), and the loader is minified after.
target_link_options(kit85_web PRIVATE ${KIT85_WEB_LINK_FLAGS} -sMALLOC=emmalloc -flto -Oz -Wl,--lto-O3)

# The exact 8085's benchmark in the browser (bench/exact_web.mjs): the
# processor compiled as the page compiles it, in a module of its own beside
# the page (build-web/bench/), which the page never loads.
add_executable(kit85_bench_web ${CMAKE_SOURCE_DIR}/platform/web/bench/exact_bench_web.cpp)
target_link_libraries(kit85_bench_web PRIVATE kit85_core)
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/web/bench/exact_bench_web.cpp
                            PROPERTIES COMPILE_OPTIONS -O3)
set_target_properties(kit85_bench_web PROPERTIES
  OUTPUT_NAME kit85_bench
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_options(kit85_bench_web PRIVATE -flto -O2
  -sMODULARIZE=1 -sEXPORT_NAME=createKit85Bench -sENVIRONMENT=web
  -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0 -sALLOW_MEMORY_GROWTH=1)
add_custom_command(TARGET kit85_bench_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/web/bench/index.html ${CMAKE_BINARY_DIR}/bench/index.html)

# Every file of web/ goes into the output folder, on every build, as the
# page serves it (platform/web/editor/stage.mjs): the page's modules bundled
# into one, scripts and style sheets minified, the HTML squeezed; a file
# that comes out the same as before is left untouched.
find_program(KIT85_NODE node REQUIRED)
set(KIT85_EDITOR_DIR ${CMAKE_SOURCE_DIR}/platform/web/editor)
if(NOT EXISTS ${KIT85_EDITOR_DIR}/node_modules/esbuild)
  message(FATAL_ERROR "The editor's npm packages are missing: run scripts/setup.sh (npm ci in ${KIT85_EDITOR_DIR})")
endif()
add_custom_target(kit85_web_files ALL
  COMMAND ${KIT85_NODE} ${KIT85_EDITOR_DIR}/stage.mjs ${CMAKE_SOURCE_DIR}/web ${KIT85_WEB_OUT}
  WORKING_DIRECTORY ${KIT85_EDITOR_DIR}
  COMMENT "Staging the page's files into ${KIT85_WEB_OUT}")
add_dependencies(kit85_web kit85_web_files)
add_custom_command(TARGET kit85_web POST_BUILD
  COMMAND ${KIT85_NODE} ${KIT85_EDITOR_DIR}/stage.mjs --glue ${KIT85_WEB_OUT}/kit85.js
  WORKING_DIRECTORY ${KIT85_EDITOR_DIR}
  COMMENT "Minifying kit85.js")

# The program editor: its own source and the npm packages it bundles (from
# platform/web/editor/package-lock.json, installed by scripts/setup.sh)
# bundled by esbuild into editor.js of the page, with the bundled packages'
# licences in editor.licenses.txt.
file(GLOB KIT85_EDITOR_SOURCES CONFIGURE_DEPENDS ${KIT85_EDITOR_DIR}/src/*.js)
add_custom_command(
  OUTPUT ${KIT85_WEB_OUT}/editor.js ${KIT85_WEB_OUT}/editor.licenses.txt
  COMMAND ${KIT85_NODE} ${KIT85_EDITOR_DIR}/build.mjs ${KIT85_WEB_OUT}/editor.js
  DEPENDS ${KIT85_EDITOR_SOURCES} ${KIT85_EDITOR_DIR}/build.mjs ${KIT85_EDITOR_DIR}/package-lock.json
          ${KIT85_EDITOR_DIR}/node_modules/.package-lock.json
  WORKING_DIRECTORY ${KIT85_EDITOR_DIR}
  COMMENT "Bundling the program editor (esbuild)"
  VERBATIM)
add_custom_target(kit85_web_editor ALL DEPENDS ${KIT85_WEB_OUT}/editor.js)

# Last, the service worker gets the list of every file now in the folder and
# a hash of their contents as its cache version (precache.cmake).
add_custom_target(kit85_web_precache ALL
  COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${KIT85_WEB_OUT} -DSW_SOURCE=${KIT85_WEB_OUT}/.sw-source.js
          -P ${CMAKE_SOURCE_DIR}/platform/web/precache.cmake
  COMMENT "Writing the service worker's file list")
add_dependencies(kit85_web_precache kit85_web kit85_web_files kit85_web_editor)

# Then a gzip copy beside each text-like file, which `kit85 serve` sends when
# the browser accepts it (compress.cmake). The copies are not page files:
# the service worker's list leaves them out.
find_program(KIT85_GZIP gzip REQUIRED)
add_custom_target(kit85_web_compress ALL
  COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${KIT85_WEB_OUT} -DGZIP=${KIT85_GZIP}
          -P ${CMAKE_SOURCE_DIR}/platform/web/compress.cmake
  COMMENT "Compressing the page's files")
add_dependencies(kit85_web_compress kit85_web_precache)
