# Joins the page's modules and page.js into the one script the page loads,
# inside one function so that their names stay out of the window's.
#   cmake -DOUTPUT=<site>/page.js -DSOURCES=<a.js|b.js|...|page.js> -P page_script.cmake
string(REPLACE "|" ";" sources "${SOURCES}")
set(text "// The page's script, joined by the build from web/page/*.js and web/page.js.\n(function () {\n'use strict';\n")
foreach(source ${sources})
  file(READ ${source} part)
  get_filename_component(name ${source} NAME)
  string(APPEND text "\n// ------------------------------------------------------------ ${name}\n\n${part}")
endforeach()
string(APPEND text "}());\n")
file(WRITE ${OUTPUT} "${text}")
