# cmake -P ManPage.cmake: one manual page from the program's --help.
#   -DHELP2MAN=  help2man
#   -DPROGRAM=   the built program
#   -DPAGE=      glimmerdot, or glimmerdot-SUBCOMMAND for a subcommand's page
#   -DINCLUDE=   help2man's include file with the page's name line and the
#                sections --help does not have
#   -DOUTPUT=    the page to write
#   -DVERSION=   the version the page names
# help2man runs a program by its name: for a subcommand it gets a small
# script named like the page, which passes --help on to the subcommand.
get_filename_component(work ${OUTPUT} DIRECTORY)
set(work ${work}/help2man-${PAGE})
file(MAKE_DIRECTORY ${work})
string(REGEX REPLACE "^glimmerdot-?" "" subcommand "${PAGE}")
file(WRITE ${work}/${PAGE}
  "#!/bin/sh\n"
  "[ \"$1\" = --version ] && exec '${PROGRAM}' --version\n"
  "exec '${PROGRAM}' ${subcommand} \"$@\"\n")
file(CHMOD ${work}/${PAGE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --source=Glimmerdot\ ${VERSION}
          --manual=Glimmerdot --version-string=${VERSION} --include=${INCLUDE} --output=${OUTPUT}.new
          ${work}/${PAGE}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PAGE}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
