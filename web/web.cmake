# The browser build: the game compiled to WebAssembly with the web host, and
# the page around it, as a folder of static files (site/) that any web server
# can serve as they are.

set(QUENDARILO_SITE_DIR ${PROJECT_BINARY_DIR}/site)

add_executable(quendarilo_page_program ${PROJECT_SOURCE_DIR}/src/main_web.cpp)
target_link_libraries(quendarilo_page_program PRIVATE quendarilo_cli quendarilo_computer quendarilo_game quendarilo_web)
quendarilo_warnings(quendarilo_page_program)
target_compile_definitions(quendarilo_page_program PRIVATE QUENDARILO_PACING_UNIT_US=${QUENDARILO_PACING_UNIT_US}
  QUENDARILO_VERSION="${PROJECT_VERSION}")
set_target_properties(quendarilo_page_program PROPERTIES OUTPUT_NAME quendarilo SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${QUENDARILO_SITE_DIR})
target_link_options(quendarilo_page_program PRIVATE
  # The host's waits suspend the program until a key or a deadline; they are
  # its only suspending imports (declared with EM_ASYNC_JS).
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=4194304
  -sTOTAL_STACK=1048576
  -sMALLOC=emmalloc
  -sTEXTDECODER=2
  -sINCOMING_MODULE_JS_API=[page,print,printErr,onAbort,locateFile])

# The page's own files, copied as they are; the service worker gets the
# version of the build so that a new build replaces what the browser kept.
file(GLOB quendarilo_page_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
list(FILTER quendarilo_page_files EXCLUDE REGEX "(README\\.md|\\.cmake|\\.in|/page\\.js|/package(-lock)?\\.json)$")
set(quendarilo_site_files)
foreach(source ${quendarilo_page_files})
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${QUENDARILO_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QUENDARILO_SITE_DIR}/${name}
    DEPENDS ${source} VERBATIM)
  list(APPEND quendarilo_site_files ${QUENDARILO_SITE_DIR}/${name})
endforeach()

# nats.ws, with which a seat's page reaches the game's broker: its one-file
# ES module bundle from web/node_modules (npm ci in web/, as the lock file
# pins it), loaded only when the page joins a game. Without it the page is
# built all the same, and a join says it cannot.
set(quendarilo_nats_bundle ${PROJECT_SOURCE_DIR}/web/node_modules/nats.ws/esm/nats.js)
if(EXISTS ${quendarilo_nats_bundle})
  foreach(pair "${quendarilo_nats_bundle}|nats.js" "${PROJECT_SOURCE_DIR}/web/node_modules/nats.ws/LICENSE|nats-license.txt")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    add_custom_command(OUTPUT ${QUENDARILO_SITE_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QUENDARILO_SITE_DIR}/${name}
      DEPENDS ${source} VERBATIM)
    list(APPEND quendarilo_site_files ${QUENDARILO_SITE_DIR}/${name})
  endforeach()
else()
  message(STATUS "web/node_modules has no nats.ws (npm ci in web/): the page cannot join a hosted game")
  file(REMOVE ${QUENDARILO_SITE_DIR}/nats.js ${QUENDARILO_SITE_DIR}/nats-license.txt)
endif()

# The page's script: its modules (web/page/NAME.js, each a script that
# defines NAME from those before it) in this order, then page.js, which
# builds what the game calls from them. They reach the browser joined into
# one page.js: one request brings the first frame sooner than eight.
set(quendarilo_page_modules shared log screen sound keys storage panel network)
file(GLOB quendarilo_page_module_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/web/page
  ${PROJECT_SOURCE_DIR}/web/page/*)
foreach(file ${quendarilo_page_module_files})
  get_filename_component(module ${file} NAME_WE)
  if(NOT file MATCHES "\\.js$" OR NOT module IN_LIST quendarilo_page_modules)
    message(FATAL_ERROR "web/page/${file} is not among the page's modules: name it in web/web.cmake")
  endif()
endforeach()
set(quendarilo_page_sources)
foreach(module ${quendarilo_page_modules})
  list(APPEND quendarilo_page_sources ${PROJECT_SOURCE_DIR}/web/page/${module}.js)
endforeach()
list(APPEND quendarilo_page_sources ${PROJECT_SOURCE_DIR}/web/page.js)
list(JOIN quendarilo_page_sources "|" quendarilo_page_source_list)
add_custom_command(OUTPUT ${QUENDARILO_SITE_DIR}/page.js
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${QUENDARILO_SITE_DIR}/page.js "-DSOURCES=${quendarilo_page_source_list}"
    -P ${PROJECT_SOURCE_DIR}/web/page_script.cmake
  DEPENDS ${quendarilo_page_sources} ${PROJECT_SOURCE_DIR}/web/page_script.cmake VERBATIM)
list(APPEND quendarilo_site_files ${QUENDARILO_SITE_DIR}/page.js)
add_custom_command(OUTPUT ${QUENDARILO_SITE_DIR}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${QUENDARILO_SITE_DIR} -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/service-worker.js.in
    -P ${PROJECT_SOURCE_DIR}/web/service_worker.cmake
  DEPENDS quendarilo_page_program ${quendarilo_site_files} ${PROJECT_SOURCE_DIR}/web/service-worker.js.in
    ${PROJECT_SOURCE_DIR}/web/service_worker.cmake
  VERBATIM)
add_custom_target(quendarilo_site ALL DEPENDS ${quendarilo_site_files} ${QUENDARILO_SITE_DIR}/service-worker.js)
