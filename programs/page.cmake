# The page: the reader on the web host, compiled by Emscripten, with the issue embedded in its
# file system at the folder the program starts in; then sealed and written into one HTML file
# with its glue and the page's own parts (hosts/web/page/), build/index.html.
set(PAGE_SOURCES ${PROJECT_SOURCE_DIR}/hosts/web/page)
add_executable(pelvan37 main.cpp own_folder.cpp page_host.cpp page_aids_cli.cpp page_aids.cpp page_banners.cpp)
target_link_libraries(pelvan37 PRIVATE driver start_report host_web reading_aids)
# The page's file system holds the issue where the program starts, and no installed data folder.
target_compile_definitions(pelvan37 PRIVATE PELVAN37_DATA_FROM_BIN="" PELVAN37_VERSION="${PROJECT_VERSION}")
# The functions the page's script calls are the module's own exports (EMSCRIPTEN_KEEPALIVE).
target_link_options(pelvan37 PRIVATE
  -sASYNCIFY -sASYNCIFY_IMPORTS=['WebWait','WebHold','SealSha256']
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=Pelvan37Module
  -Oz
  -sMALLOC=emmalloc -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH=0 -sINITIAL_MEMORY=16777216
  -sINCOMING_MODULE_JS_API=['wasmBinary','print','printErr','onAbort','preRun'] -sTEXTDECODER=2 -sDYNAMIC_EXECUTION=0
  -sEXPORTED_RUNTIME_METHODS=['callMain','FS_createDataFile','UTF8ToString']
  --js-library ${PAGE_SOURCES}/library.js
  --embed-file ${PELVAN37_DATA_FILE}@/Pelvan37.Dat)
set_property(TARGET pelvan37 APPEND PROPERTY LINK_DEPENDS ${PAGE_SOURCES}/library.js ${PELVAN37_DATA_FILE})
# Emscripten's JavaScript passes and terser find Debian's Node.js modules (acorn, terser) there,
# whichever Node.js runs them.
set(node_path ${CMAKE_COMMAND} -E env --modify NODE_PATH=path_list_append:/usr/share/nodejs)
set_target_properties(pelvan37 PROPERTIES SUFFIX .js CXX_LINKER_LAUNCHER "${node_path}")

# The glue and the page's scripts minified by Debian's terser when it is installed (names the
# page and its tests use are kept); without it the page is larger, and works the same.
find_program(PELVAN37_TERSER terser)
set(minify)
if(PELVAN37_TERSER)
  set(minify --minify ${PELVAN37_TERSER})
else()
  message(WARNING "terser not found: the page's scripts are not minified")
endif()

# The issue's icon at the size a browser's tab shows, drawn as the installed icons are.
set(page_icon ${CMAKE_CURRENT_BINARY_DIR}/icon.png)
add_custom_command(OUTPUT ${page_icon}
  COMMAND icon ${PROJECT_SOURCE_DIR}/data/articles/00-title.txt 16 ${page_icon}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/articles/00-title.txt COMMENT "Drawing the page's icon" VERBATIM)

# The page's table of the numbers its scripts and the module pass each other, from the
# program's headers: assemble.py writes them where the scripts name them.
set(page_protocol ${CMAKE_CURRENT_BINARY_DIR}/protocol.json)
add_custom_command(OUTPUT ${page_protocol}
  COMMAND page-protocol ${page_protocol}
  DEPENDS $<TARGET_FILE:page-protocol> COMMENT "Writing the page's protocol table" VERBATIM)

# Seals the module, then writes the page.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(page ${PROJECT_BINARY_DIR}/index.html)
set(page_parts ${PAGE_SOURCES}/index.html ${PAGE_SOURCES}/page.css ${PAGE_SOURCES}/page.js ${PAGE_SOURCES}/aids.js
               ${PAGE_SOURCES}/assemble.py)
add_custom_command(
  OUTPUT ${page}
  COMMAND $<TARGET_FILE:sealer> ${CMAKE_CURRENT_BINARY_DIR}/pelvan37.wasm
  COMMAND ${node_path} ${Python3_EXECUTABLE} ${PAGE_SOURCES}/assemble.py --html ${PAGE_SOURCES}/index.html
          --css ${PAGE_SOURCES}/page.css --protocol ${page_protocol} --page ${PAGE_SOURCES}/aids.js ${PAGE_SOURCES}/page.js ${minify}
          --glue ${CMAKE_CURRENT_BINARY_DIR}/pelvan37.js --module ${CMAKE_CURRENT_BINARY_DIR}/pelvan37.wasm
          --icon ${page_icon} --out ${page}
  DEPENDS pelvan37 ${page_parts} ${page_icon} ${page_protocol}
  COMMENT "Sealing the module and writing the page")
add_custom_target(page ALL DEPENDS ${page})
