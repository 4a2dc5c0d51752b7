# Writes the service worker with the list of the site's files and a version
# made from their contents: a new build is a new cache, the old one goes.
# nats.ws (nats*) is kept only once a seat's page has loaded it: a plain
# game's first visit does not fetch it.
#   cmake -DSITE_DIR=<site> -DTEMPLATE=<service-worker.js.in> -P service_worker.cmake
file(GLOB files RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
set(digest_input "")
set(listed "")
set(later "")
foreach(name ${files})
  file(SHA256 ${SITE_DIR}/${name} hash)
  string(APPEND digest_input "${name} ${hash}\n")
  if(name MATCHES "^nats")
    string(APPEND later "  './${name}',\n")
  else()
    string(APPEND listed "  './${name}',\n")
  endif()
endforeach()
string(SHA256 digest "${digest_input}")
string(SUBSTRING ${digest} 0 16 QUENDARILO_SITE_VERSION)
set(QUENDARILO_SITE_FILES "  './',\n${listed}")
set(QUENDARILO_SITE_LATER_FILES "${later}")
configure_file(${TEMPLATE} ${SITE_DIR}/service-worker.js @ONLY)
