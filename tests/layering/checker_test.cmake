# The layering check against a small tree with one of each fault in it
# (broken/src): it must fail and name every bad include, and only those.
#
#   cmake -DCHECKER=<check_layering.cmake> -DBROKEN_TREE=<broken/src> -P checker_test.cmake

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${BROKEN_TREE} -P ${CHECKER}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with broken layering:\n${output}")
endif()

set(expected
  "flow/turns.cpp: #include \"../hosts/terminal/run.h\""
  "screens/help.cpp: #include <curses.h>"
  "machine/music.cpp: # include \"../state/game.h\""
  "machine/keys.h: #include <alsa/asoundlib.h>"
  "computer/model.cpp: #include <emscripten.h>")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check missed ${line}:\n${output}")
  endif()
endforeach()

# The allowed includes in the tree (by folder through the include roots,
# system headers, a host's own library in the host) must not be reported.
string(REGEX MATCHALL "  -- [a-z]" reported "${output}")
list(LENGTH reported count)
list(LENGTH expected wanted)
if(NOT count EQUAL wanted)
  message(FATAL_ERROR "the check reported ${count} includes, expected ${wanted}:\n${output}")
endif()
