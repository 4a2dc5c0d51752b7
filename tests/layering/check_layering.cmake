# The layers are separate libraries, each with an include root that holds only
# its own folders, so the compiler refuses an include of a layer that is not
# linked. This check covers the two ways round that the compiler cannot see:
# - a quoted include that climbs out of its folder ("../hosts/..."), which
#   the compiler finds beside the including file whatever the layers;
# - a host's library (ncurses, ALSA, libvterm, emscripten) included outside
#   the hosts, since those headers sit in the system's own include folders.
#
#   cmake -DSOURCE_DIR=<src> -P check_layering.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "set SOURCE_DIR to the source root (src)")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE OUTPUT_VARIABLE root)

set(host_library_regex "^(n?curses[a-z]*|term|vterm|alsa/.*|asoundlib|emscripten(/.*)?)\\.h$")

file(GLOB_RECURSE sources LIST_DIRECTORIES false ${root}/*.h ${root}/*.cpp)
set(checked 0)
set(violations)
foreach(source IN LISTS sources)
  cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${root} OUTPUT_VARIABLE relative)
  math(EXPR checked "${checked} + 1")
  set(in_host FALSE)
  if(relative MATCHES "^hosts/")
    set(in_host TRUE)
  endif()
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(delimiter "${CMAKE_MATCH_1}")
    set(included "${CMAKE_MATCH_2}")
    cmake_path(GET included FILENAME included_name)
    set(reason "")
    if(delimiter STREQUAL "\"" AND included MATCHES "(^|/)\\.\\./")
      set(reason "climbs out of its folder")
    elseif(NOT in_host AND (included MATCHES "${host_library_regex}" OR included_name MATCHES "${host_library_regex}"))
      set(reason "includes a host's library outside the hosts")
    endif()
    if(reason)
      list(APPEND violations "${relative}: ${line}  -- ${reason}")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources found under ${root}")
endif()
if(violations)
  list(JOIN violations "\n  " listed)
  message(FATAL_ERROR "layering broken:\n  ${listed}")
endif()
message(STATUS "layering kept in ${checked} files")
