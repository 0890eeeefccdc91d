# cmake -P ManPage.cmake: one manual page from the program's --help.
#   -DHELP2MAN=  help2man
#   -DAWK=       awk, which splits the help (help-parts.awk)
#   -DPROGRAM=   the built program
#   -DPAGE=      glimmerdot, or glimmerdot-SUBCOMMAND for a subcommand's page
#   -DINCLUDE=   help2man's include file with the page's name line and the
#                sections --help does not have; a line @HELP_FOOTER@ in it
#                takes the text --help shows after the options
#   -DOUTPUT=    the page to write
#   -DVERSION=   the version the page names
# help2man reads the description, usage forms and options (the layout it
# makes a synopsis and option entries of); the footer's prose and tables
# go into the page as roff, so that a table stays a table. help2man runs
# a program by its name: it gets a small script named like the page,
# which prints that part of the help.
get_filename_component(work ${OUTPUT} DIRECTORY)
set(work ${work}/help2man-${PAGE})
file(MAKE_DIRECTORY ${work})
string(REGEX REPLACE "^glimmerdot-?" "" subcommand "${PAGE}")
get_filename_component(dist ${CMAKE_SCRIPT_MODE_FILE} DIRECTORY)

execute_process(COMMAND ${PROGRAM} ${subcommand} --help OUTPUT_FILE ${work}/help.txt RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${subcommand} --help failed")
endif()
execute_process(COMMAND ${AWK} -v part=head -f ${dist}/help-parts.awk ${work}/help.txt
  OUTPUT_FILE ${work}/head.txt RESULT_VARIABLE head_status)
execute_process(COMMAND ${AWK} -v part=footer -f ${dist}/help-parts.awk ${work}/help.txt
  OUTPUT_VARIABLE footer RESULT_VARIABLE footer_status)
if(NOT head_status EQUAL 0 OR NOT footer_status EQUAL 0)
  message(FATAL_ERROR "help-parts.awk failed for ${PAGE}")
endif()

file(READ ${INCLUDE} include)
string(FIND "${include}" "@HELP_FOOTER@\n" at)
if(at EQUAL -1 AND NOT footer STREQUAL "")
  message(FATAL_ERROR "${INCLUDE} has no @HELP_FOOTER@ line for the text after the options of --help")
endif()
string(REPLACE "@HELP_FOOTER@\n" "${footer}" include "${include}")
file(WRITE ${work}/${PAGE}.h2m "${include}")

file(WRITE ${work}/${PAGE}
  "#!/bin/sh\n"
  "[ \"$1\" = --version ] && exec '${PROGRAM}' --version\n"
  "exec cat '${work}/head.txt'\n")
file(CHMOD ${work}/${PAGE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --source=Glimmerdot\ ${VERSION}
          --manual=Glimmerdot --version-string=${VERSION} --include=${work}/${PAGE}.h2m --output=${OUTPUT}.new
          ${work}/${PAGE}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PAGE}")
endif()
execute_process(COMMAND ${AWK} -v part=page -f ${dist}/help-parts.awk ${OUTPUT}.new
  OUTPUT_FILE ${OUTPUT}.page RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help-parts.awk failed on the page ${PAGE}")
endif()
file(REMOVE ${OUTPUT}.new)
file(RENAME ${OUTPUT}.page ${OUTPUT})
