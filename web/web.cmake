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

# The page's own files, copied as they are (its modules in page/ too); the
# service worker gets the version of the build so that a new build replaces
# what the browser kept.
file(GLOB_RECURSE quendarilo_page_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/web ${PROJECT_SOURCE_DIR}/web/*)
list(FILTER quendarilo_page_files EXCLUDE REGEX "(README\\.md|\\.cmake|\\.in)$")
set(quendarilo_site_files)
foreach(name ${quendarilo_page_files})
  get_filename_component(folder ${QUENDARILO_SITE_DIR}/${name} DIRECTORY)
  add_custom_command(OUTPUT ${QUENDARILO_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${name} ${QUENDARILO_SITE_DIR}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${name} VERBATIM)
  list(APPEND quendarilo_site_files ${QUENDARILO_SITE_DIR}/${name})
endforeach()
add_custom_command(OUTPUT ${QUENDARILO_SITE_DIR}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${QUENDARILO_SITE_DIR} -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/service-worker.js.in
    -P ${PROJECT_SOURCE_DIR}/web/service_worker.cmake
  DEPENDS quendarilo_page_program ${quendarilo_site_files} ${PROJECT_SOURCE_DIR}/web/service-worker.js.in
    ${PROJECT_SOURCE_DIR}/web/service_worker.cmake
  VERBATIM)
add_custom_target(quendarilo_site ALL DEPENDS ${quendarilo_site_files} ${QUENDARILO_SITE_DIR}/service-worker.js)
